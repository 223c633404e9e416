// pqlink patrol --addresses against pqsim serving three addresses on a
// pseudo-terminal, one silent: the export and the journal read back by
// python3's csv and sqlite3 modules, the counts per address on stdout and
// the counters per address with --stats.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Rows per address in the export, then each journal run's address, good
// polls, gaps and group (the groups as one count of distinct values).
const char* const kReadBack = R"(
import csv, sqlite3, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))
head, body = rows[0], rows[1:]
assert head[0] == '地址' and head[1] == '时间', head[:2]
per = {}
for r in body:
    assert len(r) == len(head), r
    float(r[2])  # the voltage is a number
    per[int(r[0])] = per.get(int(r[0]), 0) + 1
print('rows', ' '.join('%d:%d' % (a, per[a]) for a in sorted(per)))
db = sqlite3.connect('file:%s?mode=ro' % sys.argv[2], uri=True)
runs = db.execute('SELECT address, polls, gaps, kind, clean FROM runs ORDER BY id').fetchall()
print('runs', ' '.join('%d:%d:%d:%s:%d' % r for r in runs))
print('groups', db.execute('SELECT count(DISTINCT run_group) FROM runs').fetchone()[0])
)";

TEST(PqlinkBusPatrol, ExportsEveryAddressInOneTableAndKeepsARunEach) {
  QTemporaryDir dir;
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--address", "1,2,5", "--fault-address", "5", "--silent"}));
  const QString csv = dir.filePath("bus.csv");
  const QString journal = dir.filePath("journal.sqlite");
  const ProgramRun r =
      run_program("pqlink", {"--serial", sim.first_line(), "--timeout", "100", "--journal", journal,
                             "--stats", "patrol", "--addresses", "1,2,5", "--count", "6", "--delay",
                             "0", "--export", csv});
  // Address 5 fails the ticks before it counts as lost; its first try is a
  // second later, after the six ticks at delay 0.
  EXPECT_EQ(r.code, 1) << "address 5 failed its polls: " << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("address 1: good 6, failed 0, lost 0")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("address 2: good 6, failed 0, lost 0")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("address 5: good 0, failed 3, lost 1")) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("pqlink: address 5 lost, trying again")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("stats address_1_good_replies ")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("stats address_5_time_outs ")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("stats address_5_good_replies 0\n")) << r.err.toStdString();

  QProcess python;
  python.start("/usr/bin/python3", {"-c", QString::fromUtf8(kReadBack), csv, journal});
  ASSERT_TRUE(python.waitForFinished(60000));
  const QString said = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_EQ(said,
            "rows 1:6 2:6\n"
            "runs 1:6:0:patrol:1 2:6:0:patrol:1 5:0:3:patrol:1\n"
            "groups 1")
      << said.toStdString();
}

TEST(PqlinkBusPatrol, RefusesABadAddressListBeforeAnythingIsSent) {
  const ProgramRun r =
      run_program("pqlink", {"--serial", "/dev/null", "--no-journal", "patrol", "--addresses",
                             "1,1", "--count", "2", "--export", "x.csv"});
  EXPECT_EQ(r.code, 2) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("bad value for --addresses")) << r.err.toStdString();
}

}  // namespace
}  // namespace pq::test

// pqlink patrol --addresses against pqsim serving three addresses on a
// pseudo-terminal, one silent: the export and the journal read back by
// python3's csv and sqlite3 modules, the counts per address on stdout and
// the counters per address with --stats.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <map>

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

// Each run's id and group as the journal keeps them, read by sqlite3
// ("-" for a run of no group).
const char* const kGroups = R"(
import sqlite3, sys
db = sqlite3.connect('file:%s?mode=ro' % sys.argv[1], uri=True)
for run, group in db.execute('SELECT id, run_group FROM runs ORDER BY id'):
    print(run, group or '-')
)";

TEST(PqlinkBusPatrol, JournalListEndsTheLinesOfOnePatrolsRunsWithTheirGroup) {
  QTemporaryDir dir;
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--address", "1,2"}));
  const QString journal = dir.filePath("journal.sqlite");
  const QStringList line{"--serial", sim.first_line(), "--journal", journal};
  // One instrument's patrol (no group), then two instruments' (one group).
  const ProgramRun single =
      run_program("pqlink", line + QStringList{"patrol", "--count", "2", "--delay", "0", "--export",
                                               dir.filePath("single.csv")});
  ASSERT_EQ(single.code, 0) << single.err.toStdString();
  const ProgramRun bus = run_program(
      "pqlink", line + QStringList{"patrol", "--addresses", "1,2", "--count", "2", "--delay", "0",
                                   "--export", dir.filePath("bus.csv")});
  ASSERT_EQ(bus.code, 0) << bus.err.toStdString();

  QProcess python;
  python.start("/usr/bin/python3", {"-c", QString::fromUtf8(kGroups), journal});
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  std::map<QString, QString> kept;  // run -> group
  for (const QString& row :
       QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = row.split(' ');
    kept[f[0]] = f[1];
  }
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept["1"], "-");
  EXPECT_NE(kept["2"], "-");
  EXPECT_EQ(kept["2"], kept["3"]) << "one patrol, one group";

  const ProgramRun list = run_program("pqlink", {"--journal", journal, "journal", "list"});
  ASSERT_EQ(list.code, 0) << list.err.toStdString();
  const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << list.out.toStdString();
  EXPECT_TRUE(lines[0].simplified().endsWith(" clean group")) << lines[0].toStdString();
  for (const QString& text : lines.mid(1)) {
    // id, kind, start (2), end (2), polls, gaps, records, clean [, group]
    const QStringList fields = text.simplified().split(' ');
    ASSERT_GE(fields.size(), 10) << text.toStdString();
    const QString group = kept[fields[0]];
    EXPECT_EQ(fields[1], "patrol");
    EXPECT_EQ(fields[9], "yes") << text.toStdString();
    EXPECT_EQ(fields.size(), group == "-" ? 10 : 11) << text.toStdString();
    EXPECT_EQ(fields.size() > 10 ? fields[10] : QStringLiteral("-"), group) << text.toStdString();
  }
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

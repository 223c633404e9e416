// `pqlink params` as an engineer runs it, against two pqsim programs on TCP:
// one instrument's configuration read into a file, written to the other (its
// write log shows the page select, then every value), and diff empty after.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

using Outcome = pq::test::ProgramRun;

// Runs the pqlink program once per call against simulator processes on local TCP ports, and judges
// it by exit code, captured output and the files left behind. Each call is a separate process, so
// what carries over between steps is the registers and write log of the simulator and the
// configuration file. The order of calls therefore matters: the first instrument is changed before
// it is read, and the second is compared before it is written.
Outcome pqlink(quint16 port, const QStringList& verb) {
  return pq::test::run_program(
      QStringLiteral("pqlink"),
      QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(port)} + verb, 120000);
}

// Blank lines are dropped, so indexes count only lines with text. A missing file and an empty one
// both give an empty list.
QStringList lines_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(PqlinkParams, CopiesOneInstrumentsConfigurationToAnother) {
  QTemporaryDir dir;
  const QString file = dir.filePath("known-good.cfg");
  const QString log = dir.filePath("b-writes.log");
  pq::sim::test::SimProcess a, b;
  // Port 0 lets the system pick a free port, which port() then reports, so both simulators can run
  // side by side.
  ASSERT_TRUE(a.start({"--tcp", "0"}));
  ASSERT_TRUE(b.start({"--tcp", "0", "--write-log", log}));

  // The middle argument goes with the value's type: 2 for the float32 at 66, 1 for the int32 at
  // 200.
  ASSERT_EQ(pqlink(a.port(), {"write", "66", "2", "1.5"}).code, 0);
  ASSERT_EQ(pqlink(a.port(), {"write", "200", "1", "9"}).code, 0);
  const Outcome read = pqlink(a.port(), {"params", "read", file});
  ASSERT_EQ(read.code, 0) << read.err.toStdString();
  EXPECT_TRUE(read.err.contains(QString::fromUtf8("成功!")));
  EXPECT_TRUE(lines_of(file).contains(QString::fromUtf8("66 float32 1.5  # 电压倍率：")));

  const Outcome before = pqlink(b.port(), {"params", "diff", file});
  EXPECT_EQ(before.code, 1);
  // Compares the complete output, so a difference in any other register would fail here too.
  EXPECT_EQ(before.out.split('\n', Qt::SkipEmptyParts),
            (QStringList{QString::fromUtf8("66 float32 file 1.5 instrument 1  # 电压倍率："),
                         QString::fromUtf8("200 int32 file 9 instrument 3  # 报警延迟次数：")}));

  const Outcome write = pqlink(b.port(), {"params", "write", file});
  ASSERT_EQ(write.code, 0) << write.err.toStdString();
  const QStringList written = lines_of(log);
  // The diff's and the write's page selects, then every value of the table.
  ASSERT_EQ(written.size(), 2 + 69);
  // Entry 0 is the diff's page select, entry 1 the write's. A log line holds the register, its
  // four bytes in hex and the outcome.
  EXPECT_EQ(written[1], "0 00000000 ok");
  EXPECT_EQ(written[2], "128 00000001 ok");
  // 1.5 as a float32, high byte first: sign 0, exponent field 127, fraction one half, giving
  // 3fc00000.
  EXPECT_TRUE(written.contains("66 3fc00000 ok"));
  EXPECT_TRUE(written.contains("200 00000009 ok"));

  const Outcome after = pqlink(b.port(), {"params", "diff", file});
  EXPECT_EQ(after.code, 0) << after.err.toStdString();
  EXPECT_TRUE(after.out.isEmpty()) << after.out.toStdString();
}

TEST(PqlinkParams, MalformedFileIsRefusedByLineBeforeAnythingIsSent) {
  QTemporaryDir dir;
  const QString file = dir.filePath("bad.cfg");
  const QString log = dir.filePath("writes.log");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("# a configuration\n64 int32 1\n66 float32 one\n");
  f.close();
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--write-log", log}));
  const Outcome r = pqlink(sim.port(), {"params", "write", file});
  // Refusal has its own exit code, apart from the 1 that diff gives for differences.
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.contains("line 3: value is not a number: one")) << r.err.toStdString();
  EXPECT_TRUE(lines_of(log).isEmpty());
}

}  // namespace

// `pqlink harmonics --export FILE --limits NAME` against pqsim on a
// pseudo-terminal: the table in each file type, the judgement against a
// standard and its exit code, a failed acquisition that writes nothing, and
// arguments refused before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

using Outcome = pq::test::ProgramRun;

Outcome pqlink(const QStringList& args) {
  return pq::test::run_program(QStringLiteral("pqlink"), args, 120000);
}

TEST(PqlinkHarmonics, WritesTheTableAsCsvXlsAndXlsx) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--seed", "7"}));
  QTemporaryDir dir;
  for (const char* name : {"snap.csv", "snap.XLS", "snap.xlsx"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(QString::fromLatin1(name));
    const Outcome r = pqlink({"--serial", sim.first_line(), "harmonics", "--export", path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(path));
    EXPECT_FALSE(r.err.contains("harmonics ")) << "progress only on a terminal";
    EXPECT_TRUE(QFile::exists(path));
  }
  QFile csv(dir.filePath("snap.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 356);
  EXPECT_TRUE(rows[0].contains(QStringLiteral("1~~50次谐波数据 %   "))) << rows[0].toStdString();
  EXPECT_TRUE(rows[2].contains(QStringLiteral("01:"))) << rows[2].toStdString();
  EXPECT_FALSE(rows[2].contains(QStringLiteral("01:   ")));  // the value replaced the number
  EXPECT_TRUE(rows[355].contains(QStringLiteral("1000:")));
}

// The judged table's line of one order ("    3       2.21     1.60    -0.61 OVER"):
// its fields, or none when the table has no such line.
QStringList judged_line(const QString& out, const QString& order) {
  for (const QString& line : out.split('\n')) {
    const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
    if (fields.size() == 5 && fields[0] == order) return fields;
  }
  return {};
}

// pqsim's voltage spectrum holds order 3 at 1.76-2.64 %, order 5 at 1.28-1.92 %,
// the even orders below 0.08 % and THDu below 3.6 %, whatever the seed and the
// time: within every limit of 0.38 kV, EN 50160 and IEEE 519 at 0.4 kV, over
// the 1.6 % of 110 kV at order 3.
TEST(PqlinkHarmonics, JudgesTheVoltageHarmonicsAgainstAStandard) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--seed", "7"}));
  struct Case {
    const char* name;
    const char* title;
    int code;
    const char* order3_limit;
    const char* order3_verdict;
    const char* order30_limit;  // "-": no limit above the standard's last order
    const char* thd_verdict;
  };
  const Case cases[] = {
      {"gb14549:0.38kV", "GB/T 14549-1993 0.38 kV", 0, "4.00", "ok", "2.00", "ok"},
      {"gb14549:110kV", "GB/T 14549-1993 110 kV", 3, "1.60", "OVER", "0.80", "OVER"},
      {"en50160", "EN 50160", 0, "5.00", "ok", "-", "ok"},
      {"ieee519:400V", "IEEE 519-2014 0.4 kV", 0, "5.00", "ok", "5.00", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = pqlink({"--serial", sim.first_line(), "harmonics", "--limits", c.name});
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.title))) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith(c.code == 0 ? "complies" : "over the limit"));
    const QStringList order3 = judged_line(r.out, "3");
    ASSERT_EQ(order3.size(), 5) << r.out.toStdString();
    const double measured = order3[1].toDouble();
    EXPECT_GE(measured, 1.75);
    EXPECT_LE(measured, 2.65);
    EXPECT_EQ(order3[2], c.order3_limit);
    EXPECT_EQ(order3[4], c.order3_verdict);
    EXPECT_NEAR(order3[3].toDouble(), order3[2].toDouble() - measured, 0.006);
    const QStringList order30 = judged_line(r.out, "30");
    ASSERT_EQ(order30.size(), 5);
    EXPECT_EQ(order30[2], c.order30_limit);
    EXPECT_EQ(order30[4], QString(c.order30_limit) == "-" ? "-" : "ok");
    EXPECT_EQ(judged_line(r.out, "THD").value(4), c.thd_verdict);
    EXPECT_EQ(judged_line(r.out, "50").size(), 5);
    EXPECT_TRUE(judged_line(r.out, "1").isEmpty()) << "the fundamental is not judged";
  }
}

TEST(PqlinkHarmonics, ExportAndJudgementOfOneAcquisitionAgree) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--seed", "3"}));
  QTemporaryDir dir;
  const QString path = dir.filePath("judged.csv");
  const Outcome r = pqlink(
      {"--serial", sim.first_line(), "harmonics", "--export", path, "--limits", "gb14549:110kV"});
  EXPECT_EQ(r.code, 3) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("harmonics written " + path));
  QFile csv(path);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(csv.readAll());
  // Every voltage order's cell ("05:1.63") shows the value the judgement printed.
  for (int order = 2; order <= 50; ++order) {
    const QStringList line = judged_line(r.out, QString::number(order));
    ASSERT_EQ(line.size(), 5) << order;
    const QString cell = QStringLiteral("%1:%2").arg(order, 2, 10, QChar('0')).arg(line[1]);
    EXPECT_TRUE(text.contains(cell)) << cell.toStdString();
  }
}

TEST(PqlinkHarmonics, FailedAcquisitionWritesNothing) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--page-position", "3"}));
  QTemporaryDir dir;
  const QString path = dir.filePath("snap.csv");
  const Outcome r = pqlink({"--serial", sim.first_line(), "harmonics", "--export", path});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("页面位置为第3页，请重新定位！")))
      << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(path));
  // Judged or not: a failed acquisition is a failure (1), never a verdict.
  const Outcome judged = pqlink({"--serial", sim.first_line(), "harmonics", "--limits", "en50160"});
  EXPECT_EQ(judged.code, 1);
  EXPECT_FALSE(judged.out.contains("complies"));
}

TEST(PqlinkHarmonics, RefusesArgumentsBeforeSending) {
  QTemporaryDir dir;
  // No instrument on the line: a refused argument never gets as far as a request.
  const QString nowhere = dir.filePath("no-such-device");
  for (const QStringList& args :
       {QStringList{"harmonics"}, QStringList{"harmonics", "--export"},
        QStringList{"harmonics", "--export", dir.filePath("a.vts")},
        QStringList{"harmonics", "--export", dir.filePath("a.csv"), "extra"}}) {
    const Outcome r = pqlink(QStringList{"--serial", nowhere} + args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("harmonics [--export FILE] [--limits STANDARD[:LEVEL]]"))
        << r.err.toStdString();
  }
  // An unknown standard or level: exit 2 with the valid names.
  for (const char* name :
       {"gb14549:11kV", "gb14549", "en50160:10kV", "ieee519", "ieee519:abc", "iec61000", ""}) {
    SCOPED_TRACE(name);
    const Outcome r = pqlink({"--serial", nowhere, "harmonics", "--limits", name});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(
        r.err.contains("valid: gb14549:0.38kV, gb14549:6kV, gb14549:10kV, gb14549:35kV, "
                       "gb14549:66kV, gb14549:110kV, en50160, ieee519:"))
        << r.err.toStdString();
  }
  // Each option once.
  const Outcome twice =
      pqlink({"--serial", nowhere, "harmonics", "--limits", "en50160", "--limits", "en50160"});
  EXPECT_EQ(twice.code, 2);
}

}  // namespace

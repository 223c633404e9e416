// `pqlink harmonics --export FILE` against pqsim on a pseudo-terminal: the
// table in each file type, a failed acquisition that writes nothing, and
// arguments refused before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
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
    EXPECT_TRUE(r.err.contains("harmonics --export FILE")) << r.err.toStdString();
  }
}

}  // namespace

// A record download killed with SIGKILL half-way through, resumed with
// `pqlink records --resume`: the blocks the journal kept are not read again
// and the list equals an uninterrupted download cell for cell; a log that
// changed in between is said to have changed and read afresh.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "records/data_call.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Every row of the first sheet, as openpyxl reads it.
QString read_rows(const QString& path) {
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, json, openpyxl\n"
                "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)]))",
                path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(python.readAllStandardOutput());
}

// Block replies in pqlink's trace: the only replies of more than a thousand bytes.
int block_replies(const QStringList& lines) {
  int n = 0;
  for (const QString& line : lines)
    if (line.contains(QLatin1String("<<")) && line.size() > 3000) ++n;
  return n;
}

class Resume : public ::testing::Test {
 protected:
  // 400 small records: 14 blocks, each taking a third of a second on the line.
  bool start_sim(const char* seed) {
    sim_ = std::make_unique<sim::test::SimProcess>();
    return sim_->start({"--pty", "--records", "400", "--baud", "115200", "--seed", seed});
  }
  QStringList line() const { return {"--serial", sim_->first_line(), "--journal", journal_}; }
  QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // A download killed once `blocks` block replies have come in.
  void killed_download(int blocks) {
    QProcess p;
    p.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink",
            line() + QStringList{"--trace", "records", "--export", file("killed.xlsx")});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.setReadChannel(QProcess::StandardError);
    QStringList trace;
    while (block_replies(trace) < blocks) {
      if (!p.canReadLine() && !p.waitForReadyRead(30000)) break;
      while (p.canReadLine()) trace << QString::fromUtf8(p.readLine());
    }
    ASSERT_GE(block_replies(trace), blocks);
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // The instrument may still be sending the reply the killed program
    // waited for: the line is used again once it answers a plain read.
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i)
      answered = run_program("pqlink", {"--serial", sim_->first_line(), "--no-journal", "--timeout",
                                        "500", "read", "0", "2", "1"})
                     .code == 0;
    ASSERT_TRUE(answered);
  }

  QTemporaryDir dir_;
  QString journal_ = dir_.filePath(QStringLiteral("journal.sqlite"));
  std::unique_ptr<sim::test::SimProcess> sim_;
};

TEST_F(Resume, AKilledDownloadResumesAndEqualsAnUninterruptedOne) {
  ASSERT_TRUE(start_sim("1"));
  const ProgramRun whole = run_program("pqlink", {"--serial", sim_->first_line(), "--no-journal",
                                                  "records", "--export", file("whole.xlsx")});
  ASSERT_EQ(whole.code, 0) << whole.err.toStdString();

  killed_download(3);
  const ProgramRun resumed = run_program(
      "pqlink", line() + QStringList{"records", "--resume", "--export", file("resumed.xlsx")});
  ASSERT_EQ(resumed.code, 0) << resumed.err.toStdString();
  EXPECT_TRUE(resumed.err.contains("resuming run 1")) << resumed.err.toStdString();
  // The first block is read again to see that the log is the same; at
  // least the two blocks after it come from the journal.
  const int read = resumed.out.section("blocks read ", 1).trimmed().toInt();
  EXPECT_GE(read, 1);
  EXPECT_LE(read, 14 - 2) << resumed.out.toStdString();
  const QString rows = read_rows(file("whole.xlsx"));
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(read_rows(file("resumed.xlsx")), rows);

  // Complete now: nothing more to resume.
  const ProgramRun again = run_program(
      "pqlink", line() + QStringList{"records", "--resume", "--export", file("again.xlsx")});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_TRUE(again.err.contains("nothing to resume")) << again.err.toStdString();
  EXPECT_EQ(read_rows(file("again.xlsx")), rows);
}

TEST_F(Resume, ALogThatChangedIsSaidSoAndReadAfresh) {
  ASSERT_TRUE(start_sim("1"));
  killed_download(2);
  ASSERT_TRUE(start_sim("5"));  // another instrument's log on the line
  const ProgramRun whole = run_program("pqlink", {"--serial", sim_->first_line(), "--no-journal",
                                                  "records", "--export", file("whole.xlsx")});
  ASSERT_EQ(whole.code, 0) << whole.err.toStdString();
  const ProgramRun resumed = run_program(
      "pqlink", line() + QStringList{"records", "--resume", "--export", file("resumed.xlsx")});
  ASSERT_EQ(resumed.code, 0) << resumed.err.toStdString();
  EXPECT_TRUE(resumed.err.contains(records::kLogChanged)) << resumed.err.toStdString();
  EXPECT_TRUE(resumed.out.contains("blocks read 14")) << resumed.out.toStdString();
  EXPECT_EQ(read_rows(file("resumed.xlsx")), read_rows(file("whole.xlsx")));
  const ProgramRun list = run_program("pqlink", {"--journal", journal_, "journal", "list"});
  EXPECT_EQ(list.out.count("\n"), 3) << list.out.toStdString();  // the old run and a new one
}

}  // namespace
}  // namespace pq::test

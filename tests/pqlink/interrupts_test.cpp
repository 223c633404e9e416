// pqlink interrupted by SIGINT, SIGTERM or SIGHUP while it works against
// pqsim stops the way the windows' "停止" does: a patrol (polling, or asleep
// until its next poll) and a record download end their journal run cleanly,
// write every poll or record so far to --export, say so on stderr and exit
// 128 + the signal; a harmonic acquisition ends without a table and leaves
// no run behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

#include "journal/journal.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

enum class Work { Patrol, SleepingPatrol, Records, Harmonics };

struct Case {
  const char* name;
  Work work;
  int signal;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Rows of a .csv as pqlink writes them: each ends in CR LF (a cell may hold a
// line feed of its own).
QList<QByteArray> csv_rows(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = f.readAll();
  QList<QByteArray> rows;
  for (qsizetype at = 0, end; (end = text.indexOf("\r\n", at)) >= 0; at = end + 2)
    rows << text.mid(at, end - at);
  return rows;
}

// Runs the journal holds, read as another process would while pqlink writes.
int journal_runs(const QString& path) {
  sqlite3* db = nullptr;
  int n = 0;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM runs", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// Replies in pqlink's trace that `is` picks out.
int replies(const QStringList& trace, const std::function<bool(const QString&)>& is) {
  int n = 0;
  for (const QString& line : trace)
    if (line.contains(QLatin1String("<<")) && is(line)) ++n;
  return n;
}
// The live block's reply (address 1, function 3, 108 bytes).
bool live_block(const QString& line) { return line.contains(QLatin1String("01 03 6C")); }
// A record block: the only replies of more than a thousand bytes.
bool record_block(const QString& line) { return line.size() > 3000; }

class Interrupted : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (pqlink_.state() == QProcess::NotRunning) return;
    pqlink_.kill();
    pqlink_.waitForFinished(5000);
  }
  QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // pqlink on pqsim's line with its trace on stderr, journaled.
  void start(const QStringList& verb) {
    pqlink_.start(
        qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"),
        QStringList{"--serial", sim_.first_line(), "--trace", "--journal", journal_} + verb);
    ASSERT_TRUE(pqlink_.waitForStarted(10000));
    pqlink_.setReadChannel(QProcess::StandardError);
  }

  // Reads the trace as it comes until `done` says so; false when pqlink fell
  // silent or ended first.
  bool trace_until(const std::function<bool(const QStringList&)>& done) {
    while (!done(trace_)) {
      if (!pqlink_.canReadLine() && !pqlink_.waitForReadyRead(30000)) return false;
      while (pqlink_.canReadLine()) trace_ << QString::fromUtf8(pqlink_.readLine());
    }
    return true;
  }

  // Sends the case's signal; true when pqlink ended within `ms`.
  bool interrupt(int ms = 20000) {
    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(pqlink_.processId()), GetParam().signal);
    const bool ended = pqlink_.waitForFinished(ms);
    took_ms_ = took.elapsed();
    err_ = trace_.join(QString()) + QString::fromUtf8(pqlink_.readAllStandardError());
    out_ = QString::fromUtf8(pqlink_.readAllStandardOutput());
    return ended;
  }

  // What every interrupted verb shows: the exit and the line on stderr.
  void expect_interrupted_exit() {
    EXPECT_EQ(pqlink_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pqlink_.exitCode(), 128 + GetParam().signal);
    const QString name = QString::fromLatin1(GetParam().signal == SIGINT    ? "SIGINT"
                                             : GetParam().signal == SIGTERM ? "SIGTERM"
                                                                            : "SIGHUP");
    EXPECT_TRUE(err_.contains("pqlink: interrupted by " + name + "\n"))
        << err_.right(2000).toStdString();
  }

  // The journal's only run, which must have ended cleanly.
  journal::RunSummary clean_run() {
    QString note, error;
    const auto journal = journal::Journal::open(journal_, &note, &error);
    EXPECT_TRUE(journal) << error.toStdString();
    if (!journal) return {};
    const std::vector<journal::RunSummary> runs = journal->runs();
    EXPECT_EQ(runs.size(), 1u);
    if (runs.empty()) return {};
    EXPECT_TRUE(runs[0].clean);
    EXPECT_TRUE(runs[0].end_ms.has_value());
    return runs[0];
  }

  QTemporaryDir dir_;
  QString journal_ = dir_.filePath(QStringLiteral("journal.sqlite"));
  sim::test::SimProcess sim_;
  QProcess pqlink_;
  QStringList trace_;
  QString err_;
  QString out_;
  qint64 took_ms_ = 0;
};

TEST_P(Interrupted, StopsAsTheWindowsStopDoes) {
  switch (GetParam().work) {
    case Work::Patrol: {
      ASSERT_TRUE(sim_.start({"--pty"}));
      start({"patrol", "--count", "100000", "--export", file("patrol.csv")});
      ASSERT_TRUE(trace_until([](const QStringList& t) { return replies(t, live_block) >= 5; }));
      ASSERT_TRUE(interrupt());
      expect_interrupted_exit();
      const journal::RunSummary run = clean_run();
      EXPECT_GE(run.polls, 5);
      EXPECT_EQ(run.gaps, 0);
      // A row per poll the journal holds, after the headings.
      EXPECT_EQ(csv_rows(file("patrol.csv")).size(), run.polls + 1);
      EXPECT_TRUE(out_.contains(QStringLiteral("good %1, failed 0").arg(run.polls)))
          << out_.toStdString();
      break;
    }
    case Work::SleepingPatrol: {
      // The first poll is a minute after the page check: the run has begun
      // and the patrol sleeps.
      ASSERT_TRUE(sim_.start({"--pty"}));
      start({"patrol", "--count", "3", "--delay", "60", "--export", file("patrol.csv")});
      ASSERT_TRUE(QTest::qWaitFor([&] { return journal_runs(journal_) == 1; }, 30000));
      ASSERT_TRUE(interrupt(10000)) << "still asleep";
      EXPECT_LT(took_ms_, 10000);
      expect_interrupted_exit();
      EXPECT_EQ(clean_run().polls, 0);
      EXPECT_EQ(csv_rows(file("patrol.csv")).size(), 1);  // the headings
      break;
    }
    case Work::Records: {
      // 400 small records: 14 blocks, each a third of a second on the line.
      ASSERT_TRUE(sim_.start({"--pty", "--records", "400", "--baud", "115200", "--seed", "1"}));
      const ProgramRun whole = run_program("pqlink", {"--serial", sim_.first_line(), "--no-journal",
                                                      "records", "--export", file("whole.csv")});
      ASSERT_EQ(whole.code, 0) << whole.err.toStdString();
      const QList<QByteArray> all = csv_rows(file("whole.csv"));
      ASSERT_EQ(all.size(), 400);  // a row a record

      start({"records", "--export", file("part.csv")});
      ASSERT_TRUE(trace_until([](const QStringList& t) { return replies(t, record_block) >= 3; }));
      ASSERT_TRUE(interrupt());
      expect_interrupted_exit();
      const journal::RunSummary run = clean_run();
      EXPECT_GE(run.blocks, 3);
      EXPECT_GT(run.records, 0);
      EXPECT_LT(run.records, 400);
      // The records the journal kept, as the whole download lists them.
      EXPECT_EQ(csv_rows(file("part.csv")), all.mid(0, run.records));
      break;
    }
    case Work::Harmonics: {
      ASSERT_TRUE(sim_.start({"--pty", "--baud", "9600", "--seed", "7"}));
      start({"harmonics", "--export", file("harmonics.csv")});
      ASSERT_TRUE(trace_until([](const QStringList& t) {
        return replies(t, [](const QString&) { return true; }) >= 3;
      }));
      ASSERT_TRUE(interrupt());
      expect_interrupted_exit();
      EXPECT_TRUE(err_.contains("harmonics not acquired, nothing written"));
      EXPECT_FALSE(QFile::exists(file("harmonics.csv")));
      // A run is journaled only with its whole acquisition: none, and none unclean.
      EXPECT_EQ(journal_runs(journal_), 0);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupted,
    ::testing::Values(Case{"PatrolSigint", Work::Patrol, SIGINT},
                      Case{"PatrolSigterm", Work::Patrol, SIGTERM},
                      Case{"PatrolSighup", Work::Patrol, SIGHUP},
                      Case{"SleepingPatrolSigterm", Work::SleepingPatrol, SIGTERM},
                      Case{"SleepingPatrolSighup", Work::SleepingPatrol, SIGHUP},
                      Case{"RecordsSigint", Work::Records, SIGINT},
                      Case{"RecordsSigterm", Work::Records, SIGTERM},
                      Case{"HarmonicsSigint", Work::Harmonics, SIGINT}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pq::test

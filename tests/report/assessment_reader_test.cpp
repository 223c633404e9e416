// The assessment's figures recomputed by an independent reader: a journal
// holding a patrol of 3 h 20 min at 10 s (an unaligned start, a failed
// poll, a pause, an under-voltage, an interruption, a lost line, a one-poll
// dip, an over-voltage, the harmonic tables every 10 minutes) is assessed by
// pqlink (the 10-minute values and events exported, the weekly PDF), and
// python's sqlite3 + numpy read the journal itself and agree.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"

namespace pq {
namespace {

struct Result {
  int code = -1;
  QString out, err;
};

Result run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

QString pqlink() { return qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"); }

std::vector<double> block(double u, double f, double thd) {
  std::vector<double> v(journal::kPollValues, 1.0);
  v[0] = u;
  v[7] = f;
  v[17] = thd;
  return v;
}

QByteArray tables(int k) {
  QJsonArray summary{2.0, 220.0, 220.0, 0.0, 10.0, 5.0, 5.0, 0.0};
  QJsonArray voltage, current;
  for (int order = 1; order <= 50; ++order) {
    voltage.append(order == 1   ? 100.0
                   : order == 3 ? 3.0 + 0.1 * (k % 4)
                   : order == 5 ? 4.5 - 0.2 * (k % 3)
                                : 0.1);
    current.append(order == 1 ? 100.0 : 1.0);
  }
  return QJsonDocument(QJsonObject{{"summary", summary},
                                   {"voltage_harmonics", voltage},
                                   {"current_harmonics", current}})
      .toJson(QJsonDocument::Compact);
}

qint64 fill(journal::Journal& j) {
  const QDateTime start(QDate(2026, 3, 1), QTime(8, 3, 20), Qt::OffsetFromUTC, 8 * 3600);
  journal::RunStart s{live::kPatrolRun,
                      start,
                      1,
                      QStringLiteral("/dev/ttyUSB0"),
                      9600,
                      QString(),
                      QStringLiteral("pqdesk 0.1")};
  const qint64 run = j.begin_run(s);
  for (int i = 0; i < 1200; ++i) {
    const QDateTime at = start.addSecs(10 * i);
    if (i >= 500 && i < 521) continue;  // a pause of 220 s
    if (i == 300 || (i >= 900 && i < 906)) {
      EXPECT_TRUE(j.append_gap(run, at));  // a failed poll; a lost line
      continue;
    }
    double u = 220 + 3 * std::sin(i / 50.0);
    if (i >= 700 && i < 706) u = 190 - i % 3;  // under-voltage, six polls
    if (i >= 800 && i < 803) u = 0;            // an interruption
    if (i == 1000) u = 150;                    // a dip one poll long: no event
    if (i >= 1050 && i < 1053) u = 245;        // over-voltage
    if (i >= 1100 && i < 1130) u = 196;        // below 90 % for 5 minutes
    EXPECT_TRUE(j.append_poll(run, at,
                              block(u, 50 + 0.05 * std::sin(i / 7.0),
                                    2 + 0.5 * std::sin(i / 30.0) + (i >= 600 && i < 660 ? 7 : 0))));
    if (i % 60 == 30) {
      EXPECT_TRUE(j.append_capture(run, at.addMSecs(500), harmonics::kTablesCapture, tables(i)));
    }
  }
  j.end_run(run, true, start.addSecs(12000));
  return run;
}

TEST(AssessmentReader, PythonRecomputesTheFiguresFromTheJournalAndAgrees) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  qint64 id = 0;
  {
    QString note, error;
    auto j = journal::Journal::open(path, &note, &error);
    ASSERT_TRUE(j) << error.toStdString();
    id = fill(*j);
  }
  const QString intervals = dir.filePath(QStringLiteral("intervals.csv"));
  const QString events = dir.filePath(QStringLiteral("events.csv"));
  const QString pdf = dir.filePath(QStringLiteral("weekly.pdf"));
  const Result report = run(
      pqlink(), {"--journal", path, "journal", "report", QString::number(id), "--nominal", "220",
                 "--standard", "en", "--weekly", "--pdf", pdf, "--intervals", intervals});
  ASSERT_EQ(report.code, 0) << report.err.toStdString();
  // PQ_KEEP_REPORT=FILE keeps the weekly PDF (the README's picture).
  if (qEnvironmentVariableIsSet("PQ_KEEP_REPORT")) {
    QFile::remove(qEnvironmentVariable("PQ_KEEP_REPORT"));
    QFile::copy(pdf, qEnvironmentVariable("PQ_KEEP_REPORT"));
  }
  EXPECT_TRUE(report.out.contains(QStringLiteral("10分钟值 21 个"))) << report.out.toStdString();
  const Result listed = run(pqlink(), {"--journal", path, "journal", "events", QString::number(id),
                                       "--nominal", "220", "--export", events});
  ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
  // Under-voltage, interruption, over-voltage and the 5 minutes below 90 %:
  // the lost line and the one-poll dip are none.
  EXPECT_TRUE(listed.out.contains(QStringLiteral(": 4 events"))) << listed.out.toStdString();
  EXPECT_FALSE(listed.out.contains(QStringLiteral("cut short"))) << listed.out.toStdString();

  const Result reader = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(PQ_ASSESSMENT_READER), path, QString::number(id),
                             QStringLiteral("220"), intervals, events, pdf});
  EXPECT_EQ(reader.code, 0) << reader.out.toStdString() << reader.err.toStdString();
  EXPECT_TRUE(reader.out.startsWith(QStringLiteral("agree"))) << reader.out.toStdString();
  std::cout << reader.out.toStdString();
}

TEST(AssessmentReader, BadArgumentsAreRefusedWithExit2AndWriteNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  qint64 id = 0;
  {
    QString note, error;
    auto j = journal::Journal::open(path, &note, &error);
    ASSERT_TRUE(j) << error.toStdString();
    id = fill(*j);
  }
  const QString out = dir.filePath(QStringLiteral("out.csv"));
  const QString run_id = QString::number(id);
  const QStringList cases[] = {
      {"events", run_id},                                           // no --nominal
      {"events", run_id, "--nominal", "0"},                         // not positive
      {"events", run_id, "--nominal", "220", "--supply", "two"},    // no such supply
      {"events", run_id, "--nominal", "220", "--standard", "iec"},  // no such set
      {"events", run_id, "--nominal", "220", "--nominal", "230"},   // twice
      {"events", run_id, "--nominal", "220", "--pdf", "x.pdf"},     // report's option
      {"events", QString::number(id + 100), "--nominal", "220"},    // no such run
      {"report", run_id, "--nominal", "220", "--standard", "en", "--weekly", "--weekly"},
      {"report", run_id, "--nominal", "220", "--standard", "en", "--intervals", "x.txt"},
  };
  for (const QStringList& c : cases) {
    const Result r =
        run(pqlink(), QStringList{"--journal", path, "journal"} + c + QStringList{"--export", out});
    EXPECT_EQ(r.code, 2) << c.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out)) << c.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace pq

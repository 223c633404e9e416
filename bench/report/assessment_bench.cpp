// The assessment of a week polled once a second (604800 polls, the harmonic
// tables every 10 minutes, a lost line and a sag each day) read from a real
// journal: the 10-minute values, the weekly verdict under both sets and the
// slow events in one pass (time, peak memory added), then the whole PDF with
// its weekly pages (statistics, assessment and drawing).
// Goal: the assessment under 1 s and 100 MB, the PDF under 3 s.
// build/release/bin/bench_assessment [--polls N]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <limits>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"
#include "report/journal_assessment.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "support/process_memory.h"

namespace {

void say(const char* what, double value, const char* unit) {
  std::printf("%-58s %12.3f %s\n", what, value, unit);
  std::fflush(stdout);
}

QByteArray tables(int k) {
  QJsonArray summary{3.0, 220.0, 220.0, 0.0, 10.0, 5.0, 5.0, 0.0}, voltage, current;
  for (int order = 1; order <= 50; ++order) {
    voltage.append(order == 1 ? 100.0 : order % 2 ? 1.0 + 0.01 * (k % 50) : 0.3);
    current.append(order == 1 ? 100.0 : 2.0);
  }
  return QJsonDocument(QJsonObject{{"summary", summary},
                                   {"voltage_harmonics", voltage},
                                   {"current_harmonics", current}})
      .toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  int polls = 604800;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--polls")) polls = args[i + 1].toInt();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  qint64 run = 0;
  {
    QString note, error;
    auto j = pq::journal::Journal::open(path, &note, &error);
    const QDateTime start(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
    run = j->begin_run({pq::live::kPatrolRun, start, 1, "/dev/ttyUSB0", 9600, {}, "bench"});
    std::vector<double> v(27, 1.0);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < polls; ++i) {
      const int second = i % 86400;
      const QDateTime at = start.addSecs(i);
      if (second >= 7200 && second < 7230) {  // a lost line each day
        j->append_gap(run, at);
        continue;
      }
      v[0] = (second >= 36000 && second < 36300) ? 190.0 : 221 + 4 * std::sin(i / 7000.0);
      v[7] = 50 + 0.05 * std::sin(i / 600.0);
      v[17] = 3 + std::sin(i / 20000.0);
      j->append_poll(run, at, v);
      if (i % 600 == 300) j->append_capture(run, at, pq::harmonics::kTablesCapture, tables(i));
    }
    j->end_run(run, true, start.addSecs(polls));
    say("journal written (setup)", t.elapsed() / 1000.0, "s");
  }
  QString error;
  auto j = pq::journal::Journal::open_read(path, &error);
  pq::quality::PollStatisticsOptions o;
  o.nominal_v = 220;
  {
    // What the journal's cursor alone takes: the floor under the assessment.
    QElapsedTimer c;
    c.start();
    auto cursor =
        j->poll_cursor(run, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    pq::journal::PollRow row;
    qint64 rows = 0;
    while (cursor.next(row)) ++rows;
    say("the journal's cursor over the run alone", c.elapsed() / 1000.0, "s");
  }
  const double rss0 = pq::bench::status_mb("VmRSS");
  pq::bench::reset_peak();
  QElapsedTimer t;
  t.start();
  const pq::quality::RunAssessment a = pq::report::assess_journal_run(*j, run, o);
  const double seconds = t.elapsed() / 1000.0;
  say("10-minute values + weekly verdict (both sets) + events", seconds, "s");
  say("  peak memory added", pq::bench::status_mb("VmHWM") - rss0, "MB");
  say("  polls", static_cast<double>(a.polls), "");
  say("  10-minute values", static_cast<double>(a.intervals.size()), "");
  say("  harmonic acquisitions", static_cast<double>(a.acquisitions), "");
  say("  events", static_cast<double>(a.events.size()), "");

  t.restart();
  pq::report::ReportInput in;
  const auto summary = j->run(run);
  in.title = pq::report::title_of(*summary);
  in.title.generated = QDateTime::currentDateTime();
  in.options = o;
  pq::report::JournalPollSource source(*j, run);
  const pq::quality::PollReport r = pq::report::gather(source, o);
  in.assessment = pq::report::assess_journal_run(*j, run, o);
  const QString pdf = dir.filePath(QStringLiteral("week.pdf"));
  const bool written = pq::report::write_pdf_report(pdf, in, r, &error);
  say("PDF with the weekly pages (statistics + assessment + drawing)", t.elapsed() / 1000.0, "s");
  if (!written) std::printf("(PDF not written: %s)\n", qPrintable(error));
  return written ? 0 : 1;
}

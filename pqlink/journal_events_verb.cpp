/*
 * Lists the slow events of one patrol run from the journal, as a text table on stdout and, with
 * --export, as a workbook. The verb reads its options, opens the journal for reading, checks that
 * the run exists and is a patrol, and leaves the assessment to the report code. Table and workbook
 * share one assessment and one UTC offset.
 */
#include "pqlink/journal_events_verb.h"

#include <QSet>

#include "live/patrol_journal.h"
#include "platform/workbook_io.h"
#include "pqlink/journal_report_verb.h"
#include "pqlink/verb.h"
#include "report/assessment_tables.h"
#include "report/journal_assessment.h"

namespace pq {

namespace {

const QString kUsage =
    QStringLiteral(
        "journal events RUN --nominal V [--standard %1] [--supply single|three] [--export FILE]")
        .arg(quality::standard_ids(quality::Judgement::kReportSet).join('|'));

// Uses the offset in seconds passed in, the run's own, instead of this machine's zone: 0 ms with
// 28800 gives 1970-01-01 08:00:00.
QString time_text(qint64 ms, int offset) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

int verb_journal_events(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                        QTextStream& err) {
  if (args.isEmpty()) throw UsageError{kUsage};
  const qint64 id = parse_integer(args[0], "RUN");
  quality::PollStatisticsOptions options;
  QString path;
  QSet<QString> seen;
  // args[0] is the run, so options start at 1, and each takes one value.
  for (int i = 1; i < args.size(); ++i) {
    const QString& opt = args[i];
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 wants a value").arg(opt)};
    const QString value = args[++i];
    if (seen.contains(opt)) throw UsageError{QStringLiteral("%1 given twice").arg(opt)};
    seen.insert(opt);
    if (opt == QLatin1String("--export"))
      path = checked_export_path("journal events", value);
    else if (opt == QLatin1String("--nominal") || opt == QLatin1String("--standard") ||
             opt == QLatin1String("--supply"))
      parse_judgement_option(opt, value, options);
    else
      throw UsageError{QStringLiteral("journal events: unknown option %1 (%2)").arg(opt, kUsage)};
  }
  if (!seen.contains(QStringLiteral("--nominal"))) throw UsageError{kUsage};

  auto j = open_verb_journal_to_read(choice, err);
  if (!j) return 1;
  const auto run = j->run(id);
  // Thrown as a usage error, so a wrong run number is exit 2, while a journal that does not open
  // is exit 1.
  if (!run)
    throw UsageError{QStringLiteral("journal events: no run %1 in %2").arg(id).arg(j->path())};
  if (run->kind != live::kPatrolRun)
    throw UsageError{
        QStringLiteral("journal events: run %1 is a %2 run, not a patrol").arg(id).arg(run->kind)};

  const quality::RunAssessment a = report::assess_journal_run(*j, id, options);
  out << "run " << id << ": " << a.events.size() << " events (" << a.polls << " polls, " << a.failed
      << " failed; a failed poll is never an interruption)\n";
  out << "kind           start                end                  duration_s  extreme   polls\n";
  for (const quality::SlowEvent& e : a.events) {
    const bool hz = e.kind == quality::EventKind::kFrequency;
    // Negative widths pad on the right and positive ones on the left, to match the heading.
    // Frequency gets three decimals and voltage two: 49.8 prints as "49.800 Hz", 207.5 as "207.50
    // V".
    out << QStringLiteral("%1  %2  %3  %4  %5  %6%7\n")
               .arg(quality::event_kind_word(e.kind), -13)
               .arg(time_text(e.start_ms, run->utc_offset_s), -19)
               .arg(time_text(e.end_ms, run->utc_offset_s), -19)
               .arg(QString::number(e.duration_ms() / 1000.0, 'f', 1), 10)
               .arg(QString::number(e.extreme, 'f', hz ? 3 : 2) + (hz ? " Hz" : " V"), -9)
               .arg(e.polls, 6)
               .arg(e.cut_short ? QStringLiteral("  (cut short)") : QString());
  }
  out.flush();
  if (path.isEmpty()) return 0;
  QString error;
  const Workbook book = report::events_workbook(a, run->utc_offset_s);
  if (!write_workbook(book, path, file_type_for_path(path), &error)) {
    err << "pqlink: " << error << Qt::endl;
    return 1;
  }
  // A successful write can still leave a text in error; it is passed on and the exit code stays 0.
  if (!error.isEmpty()) err << "pqlink: " << error << Qt::endl;
  out << "written " << path << Qt::endl;
  return 0;
}

}  // namespace pq

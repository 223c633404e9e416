/*
 * Opens the measurement journal for pqlink's verbs and carries out the `journal` verb. Verbs that
 * record go through VerbKeeper, which opens the journal for writing and does without one if that
 * fails; the list, export and report paths open it read-only and give up with status 1 instead.
 * verb_journal checks the subcommand and that a journal was chosen, then hands report, events and
 * push to their own functions and deals with list, export and check here.
 */
#include "pqlink/journal_verb.h"

#include "platform/workbook_io.h"
#include "pq_build_info.h"
#include "pqlink/journal_events_verb.h"
#include "pqlink/journal_push_verb.h"
#include "pqlink/journal_report_verb.h"
#include "pqlink/progress_line.h"
#include "pqlink/verb.h"
#include "run_export/run_export.h"

namespace pq {

std::unique_ptr<journal::Journal> open_verb_journal(const JournalChoice& choice, QTextStream& err) {
  if (choice.path.isEmpty()) return nullptr;
  QString note, error;
  auto j = journal::Journal::open(choice.path, &note, &error);
  // A note can come with a journal that did open, so it is printed apart from the error.
  if (!note.isEmpty()) err << "pqlink: " << note << Qt::endl;
  if (!j) err << "pqlink: " << error << " (no journal kept)" << Qt::endl;
  if (j) {
    // Both callbacks hold `err` by reference, so the stream must outlive the journal.
    j->on_writes_failing = [&err](const QString& why) {
      err << "pqlink: journal writes fail (" << why << "), polls kept in memory until they succeed"
          << Qt::endl;
    };
    j->on_writes_resumed = [&err] { err << "pqlink: journal writes resumed" << Qt::endl; };
  }
  return j;
}

// An empty path has no case of its own here: verb_journal has refused it before its subcommands
// get this far.
std::unique_ptr<journal::Journal> open_verb_journal_to_read(const JournalChoice& choice,
                                                            QTextStream& err) {
  QString error;
  auto j = journal::Journal::open_read(choice.path, &error);
  if (!j) err << "pqlink: " << error << Qt::endl;
  return j;
}

journal::RunStart verb_run_start(const JournalChoice& choice, const QString& kind,
                                 const QDateTime& now) {
  journal::RunStart s;
  s.kind = kind;
  s.start = now;
  s.address = choice.address;
  s.line = choice.line;
  s.baud = choice.baud;
  // Joined by the preprocessor's rules for adjacent literals, so PQ_VERSION must be a string
  // literal.
  s.program_version = QStringLiteral("pqlink " PQ_VERSION);
  return s;
}

// The base is built before journal_, so it starts with a null journal and gets the real one in the
// body. The lambda copies `choice` because it is called later, when a run starts, and says
// this->now() because a plain `now` would be the parameter, which is moved into the base.
VerbKeeper::VerbKeeper(const JournalChoice& choice, QTextStream& err,
                       std::function<QDateTime()> now)
    : RunKeeper(
          nullptr,
          [choice, this](const QString& kind) { return verb_run_start(choice, kind, this->now()); },
          std::move(now)),
      journal_(open_verb_journal(choice, err)) {
  set_journal(journal_.get());
}

namespace {

// Shows a time in the run's own UTC offset, not the reader's time zone: ms 0 with offset 28800
// gives 1970-01-01 08:00:00.
QString time_text(qint64 ms, int offset) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The group, last, only on a run that has one (a bus patrol's runs share
// it): the fields before it stay where scripts read them.
int list(journal::Journal& j, QTextStream& out) {
  // A field width left on the stream would pad each piece written below.
  out << qSetFieldWidth(0) << "run  kind       start                end                  "
      << "polls     gaps  records  clean  group\n";
  for (const journal::RunSummary& r : j.runs()) {
    const QString end = r.end_ms ? time_text(*r.end_ms, r.utc_offset_s) : QStringLiteral("-");
    const QString state = r.live    ? journal::run_state_text(r)
                          : r.clean ? QStringLiteral("yes")
                                    : QStringLiteral("no");
    // Negative widths align left, positive ones right. The state is padded to 5 only when a group
    // follows, so other lines get no trailing blanks.
    out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8")
               .arg(r.id, 3)
               .arg(r.kind, -9)
               .arg(time_text(r.start_ms, r.utc_offset_s), -19)
               .arg(end, -19)
               .arg(r.polls, 7)
               .arg(r.gaps, 6)
               .arg(r.records, 7)
               .arg(state, r.group.isEmpty() ? 0 : -5);
    if (!r.group.isEmpty()) out << "  " << r.group;
    out << '\n';
  }
  out.flush();
  return 0;
}

// `args` still begins with the word "export", hence three entries for RUN and FILE.
int export_one(journal::Journal& j, const QStringList& args, QTextStream& out, QTextStream& err,
               bool terminal) {
  if (args.size() != 3) throw UsageError{QStringLiteral("journal export RUN FILE")};
  const qint64 id = parse_integer(args[1], "RUN");
  const QString path = checked_export_path("journal export", args[2]);
  const auto run = j.run(id);
  if (!run) {
    err << "pqlink: no run " << id << " in " << j.path() << Qt::endl;
    return 1;
  }
  ProgressLine line(err, terminal);
  QString error;
  const bool ok = run_export::export_run(
      j, *run, path, file_type_for_path(path), &error, [&](qint64 done, qint64 total) {
        line.show(QStringLiteral("export %1 of %2 rows").arg(done).arg(total), done >= total);
      });
  // Closed before anything else is printed, so that messages do not run into the progress text.
  line.close();
  if (!ok) {
    err << "pqlink: " << error << Qt::endl;
    return 1;
  }
  out << "run " << id << ", rows " << run_export::run_export_rows(j, *run) << ", written " << path
      << Qt::endl;
  return 0;
}

}  // namespace

int verb_journal(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                 QTextStream& err, bool terminal) {
  const QString what = args.value(0);
  if (what != QLatin1String("list") && what != QLatin1String("export") &&
      what != QLatin1String("check") && what != QLatin1String("report") &&
      what != QLatin1String("events") && what != QLatin1String("push"))
    throw UsageError{QStringLiteral(
        "journal list | export RUN FILE | check | report RUN ... | events RUN ... | push ...")};
  if (choice.path.isEmpty()) throw UsageError{QStringLiteral("journal: --no-journal given")};
  if (what == QLatin1String("report")) return verb_journal_report(args.mid(1), choice, out, err);
  if (what == QLatin1String("events")) return verb_journal_events(args.mid(1), choice, out, err);
  if (what == QLatin1String("push"))
    return verb_journal_push(args.mid(1), choice, out, err, terminal);
  if (what == QLatin1String("check")) {
    if (args.size() != 1) throw UsageError{QStringLiteral("journal check")};
    QString found;
    // A good result goes to `out` with status 0, a bad one to `err` with the program's prefix and
    // status 1.
    const bool ok = journal::check_file(choice.path, &found);
    (ok ? out : err) << (ok ? "" : "pqlink: ") << choice.path << ": " << found << Qt::endl;
    return ok ? 0 : 1;
  }
  if (what == QLatin1String("list") && args.size() != 1)
    throw UsageError{QStringLiteral("journal list")};
  if (what == QLatin1String("export")) {
    // The arguments are checked before the journal is touched.
    if (args.size() != 3) throw UsageError{QStringLiteral("journal export RUN FILE")};
    // The results are dropped: the calls are here for the UsageError they throw, and export_one
    // parses the same words again.
    parse_integer(args[1], "RUN");
    checked_export_path("journal export", args[2]);
  }
  // Reading changes nothing: a journal other programs write is left as it is.
  auto j = open_verb_journal_to_read(choice, err);
  if (!j) return 1;
  return what == QLatin1String("list") ? list(*j, out) : export_one(*j, args, out, err, terminal);
}

}  // namespace pq

#include "pqlink/patrol_verb.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "live/live_block.h"
#include "live/log_table.h"
#include "live/patrol_journal.h"
#include "live/patrol_rhythm.h"
#include "live/patrol_supervision.h"
#include "live/poll_sequence.h"
#include "platform/export/export_flow.h"
#include "platform/table_stream.h"
#include "platform/workbook_io.h"
#include "platform/xls/xls_writer.h"
#include "pqlink/headless.h"
#include "pqlink/progress_line.h"

namespace pq {

namespace {

struct PatrolArguments {
  int count = -1;
  double delay = 0;
  QString path;
  double harmonics_every_min = 0;  // 0: no harmonic tables
};

PatrolArguments parse(const QStringList& args) {
  PatrolArguments a;
  for (int i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    bool ok = true;
    if (args[i] == QLatin1String("--count") && has_value) {
      a.count = args[++i].toInt(&ok);
      ok = ok && a.count >= 1;
    } else if (args[i] == QLatin1String("--delay") && has_value) {
      a.delay = args[++i].toDouble(&ok);
      ok = ok && a.delay >= 0 && a.delay <= live::kMaxPatrolDelay;
    } else if (args[i] == QLatin1String("--harmonics-every") && has_value) {
      a.harmonics_every_min = args[++i].toDouble(&ok);
      ok = ok && a.harmonics_every_min > 0 && a.harmonics_every_min <= 24 * 60;
    } else if (args[i] == QLatin1String("--export") && has_value) {
      a.path = checked_export_path("patrol", args[++i]);
    } else {
      throw UsageError{QStringLiteral("patrol: unexpected %1").arg(args[i])};
    }
    if (!ok) throw UsageError{QStringLiteral("patrol: bad value for %1").arg(args[i - 1])};
  }
  if (a.count < 1 || a.path.isEmpty())
    throw UsageError{
        QStringLiteral("patrol --count N [--delay S] [--harmonics-every MIN] --export FILE")};
  return a;
}

}  // namespace

PatrolClock system_patrol_clock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return {[timer] { return timer->elapsed(); },
          [](qint64 ms) {
            if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
          },
          [] { return QDateTime::currentDateTime(); }};
}

namespace {

// The log table's rows as the polls come: gathered for .XLS (at most 65536
// rows, checked up front), streamed to the file for .xlsx and .csv.
class LoggingPollView : public live::PollView {
 public:
  LoggingPollView(const QString& path, FileType type) : path_(path), type_(type) {
    if (type_ == FileType::Excel97) {
      live::init_log_sheet(book_);
    } else {
      stream_ = TableStream::create(path_, type_, live::log_sheet_name(), &error);
      std::vector<TableCell> headings;
      for (int col = 1; col <= live::kLogColumns; ++col)
        headings.push_back(TableCell::text(live::log_heading(col)));
      if (stream_) stream_->add_row(headings);
    }
  }
  bool started() const { return type_ == FileType::Excel97 || stream_ != nullptr; }

  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override { ++failed; }
  void poll_succeeded(const live::PollResult& result) override {
    ++good;
    if (stream_) {
      std::vector<TableCell> row(live::kLogColumns);
      for (const live::CellText& cell : result.log_cells)
        row[static_cast<std::size_t>(cell.col - 1)] = TableCell::text(cell.text);
      stream_->add_row(row);
    } else {
      live::write_log_row(book_, counter_.advance(), result);
    }
  }
  void patrol_armed(bool confirmed) override { armed = confirmed; }

  bool finish() {
    if (stream_) return stream_->finish(&error);
    return write_workbook(book_, path_, type_, &error);
  }

  int good = 0;
  int failed = 0;
  bool armed = false;
  QString error;

 private:
  QString path_;
  FileType type_;
  Workbook book_;
  live::LogRowCounter counter_;
  std::unique_ptr<TableStream> stream_;
};

// The page check of the start: whether page 0 was confirmed.
class ArmingView : public live::PollView {
 public:
  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override {}
  void poll_succeeded(const live::PollResult&) override {}
  void patrol_armed(bool confirmed) override { armed = confirmed; }
  bool armed = false;
};

}  // namespace

int verb_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                const PatrolClock& clock, const JournalChoice& journal_choice, bool terminal) {
  const PatrolArguments a = parse(args);
  const FileType type = file_type_for_path(a.path);
  // An .XLS holds the headings and 65535 polls: refused before anything is sent.
  if (type == FileType::Excel97 && a.count + 1 > kXlsMaxRows) {
    err << "pqlink: " << too_many_rows_for_xls_message(a.count + 1) << Qt::endl;
    return 1;
  }

  // The window's patrol: the page check once, then polls without a lock.
  ArmingView arming;
  ConsolePrompter prompter(err);  // prints the page check's message
  live::PollSequence start(ViewChannel<live::PollView>(arming),
                           live::PollSequence::Mode::PatrolStart, link.options());
  run_headless(link, start, prompter);
  if (!arming.armed) return 1;

  // Each poll reaches the journal before the table: it is safe before
  // anything else happens.
  VerbKeeper keeper(journal_choice, err, clock.now);
  const auto journal = std::make_shared<live::PatrolJournal>(keeper);
  journal->begin();
  LoggingPollView view(a.path, type);
  if (!view.started()) {
    err << "pqlink: cannot write " << a.path << ": " << view.error << Qt::endl;
    journal->end(false);
    return 1;
  }
  const ViewChannel<live::PollView> channel(view);
  // A line lost in the patrol is tried again with back-off; stderr says when
  // it went and came back. The poll that found it gone and each failed try
  // fail as any other poll; the ticks between the tries are slept through.
  const live::PatrolSupervision supervision(
      link.link(), {clock.elapsed_ms, clock.now},
      [&err](const LineEvent& e) { err << "pqlink: " << live::line_event_text(e) << Qt::endl; });
  live::PollSequence tick(channel, live::PollSequence::Mode::PatrolTick, link.options());
  tick.set_clock(clock.now);
  tick.set_recorder(journal);
  std::shared_ptr<live::PatrolHarmonics> harmonics;
  if (a.harmonics_every_min > 0) {
    harmonics = std::make_shared<live::PatrolHarmonics>(
        static_cast<qint64>(a.harmonics_every_min * 60000.0 + 0.5));
    tick.set_harmonics(harmonics);
  }
  // Like the window's timer, started once the page is confirmed.
  live::PatrolRhythm rhythm(clock.elapsed_ms(), live::patrol_interval_ms(a.delay));
  ProgressLine progress(err, terminal);
  int polls = 0;  // fewer than --count when stopped
  const LineSupervisor& line = supervision.supervisor();
  for (int n = 0; n < a.count; ++n) {
    const qint64 now = clock.elapsed_ms();
    // In an outage the next poll is at the first tick of the line's next try.
    const qint64 wait = line.holding() ? line.ms_until_try() : 0;
    clock.sleep_ms(rhythm.take_next_tick(now + wait) - now);
    // Stopped (pqlink's signals set the link's stop flag): the wrap-up below
    // as after the window's "停止", the run ended cleanly, every poll written.
    if (link.link().stop_requested()) break;
    run_headless(link, tick, prompter);
    if (tick.result() == live::PollSequence::Result::Skipped) {
      --n;  // not one of the polls counted
      continue;
    }
    ++polls;
    progress.show(QStringLiteral("polls %1 of %2").arg(n + 1).arg(a.count), n + 1 == a.count);
  }
  progress.close();
  if (link.link().stop_requested()) polls = view.good + view.failed;  // not the one given up
  journal->end();
  if (!view.finish()) {
    err << "pqlink: cannot write " << a.path << ": " << view.error << Qt::endl;
    return 1;
  }
  out << "polls " << polls << ", good " << view.good << ", failed " << view.failed << ", written "
      << a.path << Qt::endl;
  if (harmonics)
    out << "harmonic tables read " << harmonics->reads() << ", failed " << harmonics->failures()
        << Qt::endl;
  if (view.failed > 0) {
    err << "pqlink: " << view.failed << " of " << polls << " polls failed" << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq

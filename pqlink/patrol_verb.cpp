#include "pqlink/patrol_verb.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "live/live_block.h"
#include "live/log_table.h"
#include "live/patrol_rhythm.h"
#include "live/poll_sequence.h"
#include "platform/workbook_io.h"
#include "pqlink/headless.h"

namespace pq {

namespace {

struct PatrolArguments {
  int count = -1;
  double delay = 0;
  QString path;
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
    } else if (args[i] == QLatin1String("--export") && has_value) {
      a.path = checked_export_path("patrol", args[++i]);
    } else {
      throw UsageError{QStringLiteral("patrol: unexpected %1").arg(args[i])};
    }
    if (!ok) throw UsageError{QStringLiteral("patrol: bad value for %1").arg(args[i - 1])};
  }
  if (a.count < 1 || a.path.isEmpty())
    throw UsageError{QStringLiteral("patrol --count N [--delay S] --export FILE")};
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

// Collects the polls into the log table the window exports.
class LoggingPollView : public live::PollView {
 public:
  LoggingPollView() { live::init_log_sheet(book); }
  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override { ++failed; }
  void poll_succeeded(const live::PollResult& result) override {
    live::write_log_row(book, counter.advance(), result);
  }
  void patrol_armed(bool confirmed) override { armed = confirmed; }

  Workbook book;
  live::LogRowCounter counter;
  int failed = 0;
  bool armed = false;
};

}  // namespace

int verb_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                const PatrolClock& clock) {
  const PatrolArguments a = parse(args);

  // The window's patrol: the page check once, then polls without a lock.
  LoggingPollView view;
  ConsolePrompter prompter(err);  // prints the page check's message
  const ViewChannel<live::PollView> channel(view);
  live::PollSequence start(channel, live::PollSequence::Mode::PatrolStart, link.options());
  run_headless(link, start, prompter);
  if (!view.armed) return 1;

  live::PollSequence tick(channel, live::PollSequence::Mode::PatrolTick, link.options());
  tick.set_clock(clock.now);
  // Like the window's timer, started once the page is confirmed.
  live::PatrolRhythm rhythm(clock.elapsed_ms(), live::patrol_interval_ms(a.delay));
  for (int n = 0; n < a.count; ++n) {
    const qint64 now = clock.elapsed_ms();
    clock.sleep_ms(rhythm.take_next_tick(now) - now);
    run_headless(link, tick, prompter);
  }
  QString error;
  if (!write_workbook(view.book, a.path, file_type_for_path(a.path), &error)) {
    err << "pqlink: cannot write " << a.path << ": " << error << Qt::endl;
    return 1;
  }
  out << "polls " << a.count << ", good " << (a.count - view.failed) << ", failed " << view.failed
      << ", written " << a.path << Qt::endl;
  if (view.failed > 0) {
    err << "pqlink: " << view.failed << " of " << a.count << " polls failed" << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq

#include "live/poll_sequence.h"

#include <QCoreApplication>
#include <algorithm>

#include "link/line_supervisor.h"
#include "link/page_lock.h"
#include "live/live_block.h"

namespace pq::live {

namespace {
// Calls queued for the window while following due ticks: a poll hands over two.
constexpr int kFollowBacklog = 8;
// A tick at most this far ahead is waited for on the link thread rather than
// by the window's timer, which could not be sooner: at delay 0 the next tick
// is never further away.
constexpr qint64 kTickWaitMs = 1;
}  // namespace

PollSequence::PollSequence(ViewChannel<PollView> view, Mode mode, CycleOptions options)
    : view_(std::move(view)),
      mode_(mode),
      options_(options),
      now_([] { return QDateTime::currentDateTime(); }) {}

void PollSequence::run(SequenceContext& context) {
  RequestCycle link(context.link(), options_);
  result_ = Result::Stopped;
  link_error_.clear();
  if (mode_ != Mode::PatrolTick) {
    const PageCheck check = lock_and_check_page(link);
    link_error_ = link.last_error();
    if (context.stop_requested()) return;  // shut-down: nothing more to say
    if (!check.confirmed) {
      result_ = Result::PageRefused;
      context.prompter().tell(check.message);
    }
    if (mode_ == Mode::PatrolStart) {
      if (check.confirmed) result_ = Result::Armed;
      view_([confirmed = check.confirmed](PollView& v) { v.patrol_armed(confirmed); });
      return;
    }
    if (!check.confirmed) return;
  }
  poll(link);
  // A failed or skipped poll goes back to the window, which waits for the
  // next tick, in an outage for the tick of the next try.
  while (result_ == Result::Polled && next_tick_due(context)) poll(link);
  if (mode_ == Mode::PatrolTick) note_next_try(context.link());
}

void PollSequence::note_next_try(const LinkCore& link) {
  const LineSupervisor* line = link.supervisor();
  if (line && line->holding() && elapsed_ms_)
    try_due_at_ = elapsed_ms_() + line->ms_until_try();
  else
    try_due_at_.reset();
}

void PollSequence::follow_due_ticks(PatrolRhythm rhythm, std::function<qint64()> elapsed_ms,
                                    std::function<void(qint64)> wait_until_ms) {
  rhythm_ = rhythm;
  elapsed_ms_ = std::move(elapsed_ms);
  wait_until_ms_ = std::move(wait_until_ms);
}

bool PollSequence::next_tick_due(const SequenceContext& context) {
  if (!rhythm_) return false;
  const auto stopped = [&] { return context.stop_requested() || soft_stop_requested(); };
  // A window slower than the line (an instrument that answers at once) has
  // at most a few polls queued for it: the line waits for it then.
  view_.wait_for_room(kFollowBacklog, stopped);
  if (stopped()) return false;
  qint64 now = elapsed_ms_();
  const qint64 tick = rhythm_->next_tick(now);
  if (tick - now > kTickWaitMs) return false;
  if (tick > now) {
    wait_until_ms_(tick);
    if (stopped()) return false;
    now = std::max(elapsed_ms_(), tick);
  }
  rhythm_->take_next_tick(now);
  return true;
}

void PollSequence::poll(RequestCycle& link) {
  // A tick of a patrol that waits for its line's next try: the poll would
  // fail at once, one more gap in the journal and the trend.
  const LineSupervisor* line = link.link().supervisor();
  if (mode_ == Mode::PatrolTick && line && line->holding()) {
    result_ = Result::Skipped;
    read_outcome_ = Outcome::NotSent;
    return;
  }
  ++polls_;
  result_ = Result::Stopped;  // until the read says otherwise
  view_([](PollView& v) {
    v.poll_status(QCoreApplication::translate("pq::live", "召测静态参数:进行中，请等待!"));
  });
  const ReadResult block = link.TX(kFirstRegister, ValueKind::Float32, kRegisterCount);
  read_outcome_ = block.outcome;
  exception_code_ = block.exception_code;
  link_error_ = link.last_error();
  if (block.outcome == Outcome::Stopped) return;
  if (!block.good()) {
    result_ = Result::ReadFailed;
    if (recorder_) recorder_->poll_missed(now_());
    const QString hint = framing_hint(block.attempt_log);
    view_([hint](PollView& v) {
      v.poll_failed(QCoreApplication::translate("pq::live", "召测静态参数:失败!%1").arg(hint));
    });
    return;
  }
  result_ = Result::Polled;
  PollResult result = make_poll_result(block.values, now_());
  if (recorder_) recorder_->poll_kept(result);
  const qint64 t_ms = result.time.toMSecsSinceEpoch();
  view_([result = std::move(result)](PollView& v) { v.poll_succeeded(result); });
  // Between this poll and the next: the harmonic tables, when due.
  if (mode_ == Mode::PatrolTick && harmonics_ && harmonics_->due(t_ms))
    if (const std::optional<QByteArray> tables = harmonics_->read(link, t_ms); tables && recorder_)
      recorder_->tables_read(*tables);
}

}  // namespace pq::live

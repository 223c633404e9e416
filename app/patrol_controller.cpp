#include "app/patrol_controller.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "session/run_controls.h"
#include "session/session.h"

namespace pq::app {

namespace {
// The line's supervisor keeps its own clock on the link thread: its next try
// may fall due up to a millisecond before the window's clock says.
constexpr qint64 kLineClockSlackMs = 1;
}  // namespace

PatrolController::PatrolController(Session& session, RunControls& runs, QWidget* window,
                                   live::PollView& view)
    : QObject(window),
      session_(session),
      runs_(runs),
      window_(window),
      view_(view),
      journal_(std::make_shared<live::PatrolJournal>(session.journal())) {
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer2"));
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &PatrolController::on_tick);
  clock_.start();
  connect(&runs_, &RunControls::finished, this, &PatrolController::tick_returned);
}

PatrolController::~PatrolController() { journal_->end(); }

// Once a poll of the patrol has returned, the next waits for its tick.
void PatrolController::tick_returned() {
  const std::shared_ptr<live::PollSequence> tick = std::exchange(tick_, nullptr);
  if (state_ != State::Running) {
    // Every poll of the patrol is in the journal now: its run ends.
    if (std::exchange(end_run_when_returned_, false)) journal_->end();
    return;
  }
  if (tick && tick->rhythm()) rhythm_ = tick->rhythm();  // the ticks it followed are taken
  // In an outage the ticks before the line's next try would be skipped one
  // by one: the next poll is at the first tick of the try.
  qint64 not_before = 0;
  if (tick && tick->try_due_at()) not_before = *tick->try_due_at() - kLineClockSlackMs;
  if (!timer_->isActive()) schedule_next(not_before);
}

std::shared_ptr<live::PollSequence> PatrolController::make_poll(live::PollSequence::Mode mode) {
  auto poll = std::make_shared<live::PollSequence>(ViewChannel<live::PollView>(window_, view_),
                                                   mode, session_.cycle_options());
  if (session_.clock()) poll->set_clock(session_.clock());
  poll->set_recorder(journal_);
  if (mode == live::PollSequence::Mode::PatrolTick) poll->set_harmonics(harmonics_);
  return poll;
}

bool PatrolController::poll_once() {
  return runs_.start(make_poll(live::PollSequence::Mode::SinglePoll));
}

bool PatrolController::start(double delay_seconds, int harmonics_every_min) {
  // A negative delay counts as none, like a non-numeric one.
  interval_ms_ = live::patrol_interval_ms(delay_seconds);
  harmonics_ = harmonics_every_min > 0
                   ? std::make_shared<live::PatrolHarmonics>(harmonics_every_min * 60000LL)
                   : nullptr;
  state_ = State::Arming;
  emit state_changed();
  if (!runs_.start(make_poll(live::PollSequence::Mode::PatrolStart))) {
    state_ = State::Idle;  // the link is busy with something else: nothing started
    emit state_changed();
    return false;
  }
  return true;
}

void PatrolController::armed(bool confirmed) {
  if (state_ != State::Arming) return;  // stopped while the page was being checked
  state_ = confirmed ? State::Running : State::Refused;
  if (confirmed) {
    end_run_when_returned_ = false;
    journal_->begin();
    session_.supervise_line(true);  // a lost line is tried again while the patrol runs
    // The first poll comes one interval after the page check.
    rhythm_.emplace(clock_.elapsed(), interval_ms_);
    schedule_next();
  }
  emit state_changed();
}

void PatrolController::schedule_next(qint64 not_before_ms) {
  const qint64 now = clock_.elapsed();
  const qint64 tick = rhythm_->take_next_tick(std::max(now, not_before_ms));
  // A tick already due (polls back to back) is not left behind the window's
  // redraws in the event queue: the link gets its next poll at once.
  if (tick <= now) {
    on_tick();
    return;
  }
  timer_->start(static_cast<int>(tick - now));
}

void PatrolController::on_tick() {
  if (state_ != State::Running) return;
  // Busy with another window's sequence: this tick is skipped, the next
  // one is waited for.
  if (!runs_.may_start()) {
    schedule_next();
    return;
  }
  auto tick = make_poll(live::PollSequence::Mode::PatrolTick);
  tick->follow_due_ticks(
      *rhythm_, [clock = clock_] { return clock.elapsed(); },
      [clock = clock_](qint64 tick_ms) {
        const qint64 ahead_ns = tick_ms * 1000000 - clock.nsecsElapsed();
        if (ahead_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ahead_ns));
      });
  if (!runs_.start(tick)) {
    schedule_next();
    return;
  }
  tick_ = std::move(tick);
}

void PatrolController::stop() {
  if (state_ == State::Running) session_.supervise_line(false);
  // The poll under way ends the run; no due tick follows it.
  if (tick_) tick_->request_soft_stop();
  timer_->stop();
  rhythm_.reset();
  // The poll under way is kept with the run; the run ends when it returns.
  if (tick_)
    end_run_when_returned_ = true;
  else
    journal_->end();
  state_ = State::Idle;
  emit state_changed();
}

}  // namespace pq::app

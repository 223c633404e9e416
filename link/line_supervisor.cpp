/*
 * Paces attempts to get a lost line back: the loss starts a wait, each failed try doubles it up to
 * a cap, and line_works or released ends the outage. State is set before on_event runs, so a
 * handler already sees the new one.
 */
#include "link/line_supervisor.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

namespace pq {

LineSupervisor::Clock LineSupervisor::system_clock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return {[timer] { return timer->elapsed(); }, [] { return QDateTime::currentDateTime(); }};
}

LineSupervisor::LineSupervisor(Clock clock) : clock_(std::move(clock)) {}

bool LineSupervisor::try_due() const { return !lost_ || ms_until_try() <= 0; }

qint64 LineSupervisor::ms_until_try() const {
  return lost_ ? std::max<qint64>(next_try_ms_ - clock_.elapsed_ms(), 0) : 0;
}

void LineSupervisor::line_gone() {
  // Repeated reports change nothing, so the outage keeps its first time and its running wait.
  if (lost_) return;
  lost_ = true;
  shown_ = false;
  lost_at_ = clock_.now();
  failed_tries_ = 0;
  backoff_ms_ = kFirstBackoffMs;
  next_try_ms_ = clock_.elapsed_ms() + backoff_ms_;
  if (on_event) on_event({LineEvent::Kind::Lost, lost_at_, lost_at_, 0});
}

void LineSupervisor::try_failed() {
  if (!lost_) {
    // The first failure opens the outage and is not counted as a try: three calls in a row leave
    // failed_tries_ at 2.
    line_gone();
    return;
  }
  ++failed_tries_;
  backoff_ms_ = std::min(backoff_ms_ * 2, kMaxBackoffMs);
  next_try_ms_ = clock_.elapsed_ms() + backoff_ms_;
}

void LineSupervisor::line_works() {
  if (!lost_) return;
  lost_ = false;
  backoff_ms_ = kFirstBackoffMs;
  if (on_event) on_event({LineEvent::Kind::Restored, lost_at_, clock_.now(), failed_tries_});
}

void LineSupervisor::released() {
  if (!lost_) return;
  lost_ = false;
  backoff_ms_ = kFirstBackoffMs;
  if (on_event) on_event({LineEvent::Kind::Released, lost_at_, clock_.now(), failed_tries_});
}

}  // namespace pq

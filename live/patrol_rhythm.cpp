/*
 * Turns a delay into a tick interval and places ticks on a fixed grid counted from the start.
 */
#include "live/patrol_rhythm.h"

#include <algorithm>

#include "platform/number_format.h"

namespace pq::live {

int patrol_interval_ms(double delay_seconds) {
  // Negated so that NaN also becomes 0.
  if (!(delay_seconds > 0)) delay_seconds = 0;
  delay_seconds = std::min(delay_seconds, kMaxPatrolDelay);
  int interval = 1;
  round_half_even_to_int(delay_seconds * 1000 + 1, &interval);
  return interval;
}

PatrolRhythm::PatrolRhythm(qint64 start_ms, int interval_ms)
    : start_ms_(start_ms), interval_ms_(std::max(interval_ms, 1)), last_tick_ms_(start_ms) {}

qint64 PatrolRhythm::next_tick(qint64 now_ms) const {
  const qint64 since = std::max<qint64>(now_ms - start_ms_, 0);
  // Rounds up to the grid: with start 0 and interval 1001, now 2500 gives 3003.
  const qint64 due = start_ms_ + (since + interval_ms_ - 1) / interval_ms_ * interval_ms_;
  // Keeps a poll that ends within its own tick's millisecond from getting that tick again.
  return std::max(due, last_tick_ms_ + interval_ms_);
}

qint64 PatrolRhythm::take_next_tick(qint64 now_ms) {
  last_tick_ms_ = next_tick(now_ms);
  return last_tick_ms_;
}

}  // namespace pq::live

// The patrol's timing, shared by the main window's tick timer and the
// headless patrol of pqlink: the same interval from the same delay, and the
// same fixed rhythm.
#pragma once

#include <QtGlobal>

namespace pq::live {

// Delays above this many seconds are refused ("延时时间最大1分钟！" says one minute).
inline constexpr double kMaxPatrolDelay = 65;

// Tick interval for a delay in seconds: delay x 1000 + 1 ms, halves to the even
// neighbour. A negative or NaN delay counts as 0 (1 ms: polls back to back).
// The caller refuses delays above kMaxPatrolDelay first; larger ones are cut
// to it here rather than overflow.
int patrol_interval_ms(double delay_seconds);

// Ticks fall due every interval after the start, the first one a whole
// interval after it. A poll starts at a tick; ticks that fall due while a poll
// runs are skipped, so the rhythm never drifts and polls never pile up.
class PatrolRhythm {
 public:
  PatrolRhythm(qint64 start_ms, int interval_ms);
  // The tick at which the next poll starts, the link being free at `now_ms`:
  // the first tick not yet past, and never a tick a poll already had.
  qint64 take_next_tick(qint64 now_ms);
  // The tick take_next_tick would give, without taking it.
  qint64 next_tick(qint64 now_ms) const;

 private:
  qint64 start_ms_;
  qint64 interval_ms_;
  qint64 last_tick_ms_;
};

}  // namespace pq::live

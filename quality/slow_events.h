// Slow events of a run found in its polled values: the polled voltage below
// 5 % of the nominal (an interruption), below 90 % (under-voltage) or above
// 110 % (over-voltage), or the frequency outside the set's band, seen in at
// least two successive good polls, so lasting longer than the poll interval.
// An event starts at the first poll that shows it and ends at the first poll
// that no longer does (or at the failed poll or the run's end that cut it
// short, marked as such); its extreme is the value furthest from the nominal.
//
// A failed poll (a silent instrument, a lost line) says nothing about the
// supply: it is never an interruption, and it ends the event under way.
// Dips and swells (half-cycle RMS) are out of reach of polling.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "quality/poll_statistics.h"

namespace pq::quality {

enum class EventKind { kInterruption, kUnderVoltage, kOverVoltage, kFrequency };

struct SlowEvent {
  EventKind kind = EventKind::kUnderVoltage;
  std::int64_t start_ms = 0, end_ms = 0;
  double extreme = 0;  // V, or Hz
  int polls = 0;       // good polls that showed it
  // Ended by a failed poll or the run's end, not by a poll back within.
  bool cut_short = false;
  std::int64_t duration_ms() const { return end_ms - start_ms; }
};

// "供电中断", "欠电压", "过电压", "频率越限" in the program's language (Chinese
// is the source); "interruption" ... for pqlink's scripts, in any language.
QString event_kind_zh(EventKind k);
QString event_kind_word(EventKind k);

class SlowEventFinder {
 public:
  // frequency_band: edges in Hz around the nominal (none: the frequency is not watched).
  SlowEventFinder(double nominal_v, double nominal_hz,
                  std::optional<DeviationLimit> frequency_band);
  void poll(const PolledValues& p);
  void failed(std::int64_t t_ms);
  void finish();
  const std::vector<SlowEvent>& events() const { return events_; }

 private:
  struct Stretch {
    std::optional<EventKind> kind;  // none: within
    std::int64_t start_ms = 0, last_ms = 0;
    double extreme = 0;
    int polls = 0;
  };
  void step(Stretch& s, std::optional<EventKind> kind, std::int64_t t, double value,
            double reference);
  void close(Stretch& s, std::int64_t end_ms, bool cut_short);

  double nominal_v_, nominal_hz_;
  std::optional<DeviationLimit> frequency_band_;
  Stretch voltage_, frequency_;
  std::vector<SlowEvent> events_;
};

}  // namespace pq::quality

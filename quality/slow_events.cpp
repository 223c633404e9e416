/*
 * Finds slow events by keeping one open stretch for the voltage and one for the frequency. poll()
 * classifies each reading, step() extends the stretch or starts another when the kind changes, and
 * close() records it if enough polls showed it. Events are stored as they end, so they are in
 * order of start only after finish().
 */
#include "quality/slow_events.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace pq::quality {

QString event_kind_zh(EventKind k) {
  switch (k) {
    case EventKind::kInterruption:
      return QCoreApplication::translate("pq::quality", "供电中断");
    case EventKind::kUnderVoltage:
      return QCoreApplication::translate("pq::quality", "欠电压");
    case EventKind::kOverVoltage:
      return QCoreApplication::translate("pq::quality", "过电压");
    case EventKind::kFrequency:
      return QCoreApplication::translate("pq::quality", "频率越限");
  }
  return {};
}

QString event_kind_word(EventKind k) {
  switch (k) {
    case EventKind::kInterruption:
      return QStringLiteral("interruption");
    case EventKind::kUnderVoltage:
      return QStringLiteral("under-voltage");
    case EventKind::kOverVoltage:
      return QStringLiteral("over-voltage");
    case EventKind::kFrequency:
      return QStringLiteral("frequency");
  }
  return {};
}

SlowEventFinder::SlowEventFinder(double nominal_v, double nominal_hz,
                                 std::optional<DeviationLimit> frequency_band)
    : nominal_v_(nominal_v), nominal_hz_(nominal_hz), frequency_band_(std::move(frequency_band)) {}

// A stretch seen in a single poll is dropped. The reset happens either way, which also clears the
// count that polls within the limits ran up.
void SlowEventFinder::close(Stretch& s, std::int64_t end_ms, bool cut_short) {
  if (s.kind && s.polls >= 2)
    events_.push_back({*s.kind, s.start_ms, end_ms, s.extreme, s.polls, cut_short});
  s = Stretch{};
}

void SlowEventFinder::step(Stretch& s, std::optional<EventKind> kind, std::int64_t t, double value,
                           double reference) {
  // A change of kind ends one event and starts the next at the same poll. With 220 V nominal,
  // polls of 195, 190, 5, 4 and 220 V at 0 to 4 s give an under-voltage from 0 to 2 s (extreme
  // 190) and an interruption from 2 to 4 s (extreme 4).
  if (s.kind != kind) {
    close(s, t, false);
    if (!kind) return;
    s.kind = kind;
    s.start_ms = t;
    s.extreme = value;
  }
  ++s.polls;
  s.last_ms = t;
  if (std::abs(value - reference) > std::abs(s.extreme - reference)) s.extreme = value;
}

void SlowEventFinder::poll(const PolledValues& p) {
  const int phases = std::clamp(p.phases, 0, 3);
  // NaN marks that no phase has been read yet; phases that are not finite are skipped, so one good
  // phase is enough to judge the poll.
  double lo = NAN, hi = NAN;
  for (int k = 0; k < phases; ++k) {
    const double u = p.voltage[static_cast<std::size_t>(k)];
    if (!std::isfinite(u)) continue;
    lo = std::isfinite(lo) ? std::min(lo, u) : u;
    hi = std::isfinite(hi) ? std::max(hi, u) : u;
  }
  if (!std::isfinite(lo)) {
    close(voltage_, p.time_ms, true);  // not read: nothing known
  } else {
    std::optional<EventKind> kind;
    double value = lo;
    // The lowest phase is tested first, so a low phase outranks a high one. At 220 V the limits
    // are 11, 198 and 242 V: phases of 190 and 250 V count as under-voltage with value 190.
    if (lo < 0.05 * nominal_v_) {
      kind = EventKind::kInterruption;
    } else if (lo < 0.90 * nominal_v_) {
      kind = EventKind::kUnderVoltage;
    } else if (hi > 1.10 * nominal_v_) {
      kind = EventKind::kOverVoltage;
      value = hi;
    }
    step(voltage_, kind, p.time_ms, value, nominal_v_);
  }
  if (frequency_band_) {
    if (!std::isfinite(p.frequency)) {
      close(frequency_, p.time_ms, true);
    } else {
      const bool outside = !frequency_band_->admits(p.frequency, nominal_hz_, 1);
      step(frequency_, outside ? std::optional(EventKind::kFrequency) : std::nullopt, p.time_ms,
           p.frequency, nominal_hz_);
    }
  }
}

void SlowEventFinder::failed(std::int64_t t_ms) {
  close(voltage_, t_ms, true);
  close(frequency_, t_ms, true);
}

void SlowEventFinder::finish() {
  // No later poll exists to end the event, so it ends at the last poll that showed it.
  close(voltage_, voltage_.last_ms, true);
  close(frequency_, frequency_.last_ms, true);
  std::stable_sort(events_.begin(), events_.end(),
                   [](const SlowEvent& a, const SlowEvent& b) { return a.start_ms < b.start_ms; });
}

}  // namespace pq::quality

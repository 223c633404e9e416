/*
 * Turns the chosen report set and nominal voltage into concrete limits: the set's functions give
 * voltage and frequency, its harmonic standard gives THDu.
 */
#include "quality/set_limits.h"

#include <cmath>

namespace pq::quality {

namespace {

double line_v(const PollStatisticsOptions& options) { return options.nominal_v * std::sqrt(3.0); }

}  // namespace

HarmonicLimits harmonic_limits_for(const PollStatisticsOptions& options) {
  const Standard* s =
      find_standard(Judgement::kHarmonicLimits, options.standards->report.harmonics);
  // A 220 V phase voltage makes about 0.381 kV between lines, which picks the level; a standard
  // without levels gets an empty name.
  const LimitLevel* level = s->level_for_line_kv(line_v(options) / 1000.0);
  return *s->harmonic_limits(level ? level->name : QString());
}

SetLimits set_limits(const PollStatisticsOptions& options) {
  const ReportSet& set = options.standards->report;
  SetLimits l;
  if (set.voltage) l.voltage = set.voltage(options.nominal_v, options.supply);
  if (set.frequency) l.frequency = set.frequency(options.small_capacity);
  const HarmonicLimits h = harmonic_limits_for(options);
  // Only the high edge is set, since distortion has no lower limit.
  l.thd = DeviationLimit{h.title + QStringLiteral(" THDu"),
                         h.source,
                         QStringLiteral("%"),
                         std::nullopt,
                         h.thd,
                         std::nullopt,
                         set.thd_share};
  return l;
}

}  // namespace pq::quality

// The limits a report's standard set holds a run to, for its nominal voltage.
#pragma once

#include <optional>

#include "quality/harmonic_limits.h"
#include "quality/poll_statistics_options.h"
#include "quality/supply_limits.h"

namespace pq::quality {

// None where the set has no figure for the quantity (or for the system).
struct SetLimits {
  std::optional<DeviationLimit> voltage, frequency, thd;
};

SetLimits set_limits(const PollStatisticsOptions& options);

// The harmonic limits of the set for the nominal voltage: the level of the
// set's harmonic standard that the system's line voltage falls in (GB/T
// 14549: up to 1 kV 0.38 kV, 6.6 kV 6 kV, 20 kV 10 kV, 38.5 kV 35 kV, 72.5 kV
// 66 kV, above 110 kV), or its one table (EN 50160).
HarmonicLimits harmonic_limits_for(const PollStatisticsOptions& options);

}  // namespace pq::quality

// What the statistics of a run of polls are taken against: the nominal
// values, the standard set and what counts as a gap.
#pragma once

#include <cstdint>

#include "quality/standards.h"

namespace pq::quality {

struct PollStatisticsOptions {
  // The nominal phase voltage the polled voltages are compared with, in V;
  // the system's voltage class is its line voltage (x sqrt 3).
  double nominal_v = 220;
  // An entry of the registry serving Judgement::kReportSet; never null.
  const Standard* standards = &default_standard(Judgement::kReportSet);
  // GB/T 12325 holds a 220 V single-phase supply to +7 %/-10 %, a
  // three-phase one to +-7 %.
  Supply supply = Supply::kThreePhase;
  double nominal_hz = 50;
  bool small_capacity = false;  // GB/T 15945: +-0.5 Hz instead of +-0.2 Hz
  // A pause between two polls longer than this is a gap.
  std::int64_t gap_ms = 60000;
};

}  // namespace pq::quality

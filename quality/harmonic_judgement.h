// A harmonic table judged against one standard's limits: order by order the
// measured value, its limit (none above the standard's last order), the
// margin and the verdict, and the same for the total distortion.
#pragma once

#include <optional>
#include <vector>

#include "quality/harmonic_limits.h"

namespace pq::quality {

// kNotMeasured: the value is not a number (the instrument sent none).
enum class Verdict { kComplies, kExceeds, kNoLimit, kNotMeasured };

struct JudgedValue {
  int order = 0;  // 0 for the total distortion
  double measured = 0;
  std::optional<double> limit;
  // limit - measured, in percentage points; negative when over the limit.
  double margin = 0;
  Verdict verdict = Verdict::kNoLimit;
};

struct HarmonicJudgement {
  JudgedValue thd;
  std::vector<JudgedValue> orders;  // orders 2..50, in order
  bool complies = true;
  // The value with the smallest margin among those with a limit (THD
  // included); none when nothing has a limit.
  std::optional<JudgedValue> worst;
};

// harmonics holds orders 1..n (index 0 is order 1, the fundamental); orders
// the table does not hold are left out. A value exactly at its limit complies.
HarmonicJudgement judge_harmonics(const HarmonicLimits& limits,
                                  const std::vector<double>& harmonics, double thd);

}  // namespace pq::quality

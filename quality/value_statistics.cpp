/*
 * Gathers finite values and works out their summary on request. Mean and RMS come from running
 * double sums, while the extremes and percentile need a pass over the stored floats. summary()
 * changes nothing, so it may be called between adds.
 */
#include "quality/value_statistics.h"

#include <algorithm>
#include <cmath>

#include "quality/histogram.h"

namespace pq::quality {

void ValueStatistics::add(double v) {
  if (!std::isfinite(v)) {
    ++missing_;
    return;
  }
  values_.push_back(static_cast<float>(v));
  sum_ += v;
  sum_squares_ += v * v;
}

ValueSummary ValueStatistics::summary() const {
  ValueSummary s;
  s.missing = missing_;
  s.count = static_cast<std::int64_t>(values_.size());
  // Without values the zeros stand, and only count and missing carry meaning.
  if (values_.empty()) return s;
  const auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
  s.min = *lo;
  s.max = *hi;
  const double n = static_cast<double>(s.count);
  s.mean = sum_ / n;
  s.rms = std::sqrt(sum_squares_ / n);
  // A range of one value still needs a step.
  const double step = s.max > s.min ? (s.max - s.min) / kBins : 1.0;
  Histogram histogram(s.min, s.max, step);
  for (float v : values_) histogram.add(v);
  s.p95 = histogram.quantile(0.95, s.min, s.max);
  // One bin's width: values from 220 to 240 give 20 / 65536, about 0.0003.
  s.p95_resolution = step;
  return s;
}

}  // namespace pq::quality

// Statistics of any polled value over a stretch of polls (the journal
// trend's span between two cursors): count, min, max, mean, RMS and the 95th
// percentile, the percentile by the report's histogram (nearest rank, the
// upper edge of its bin), its bins fitted to the values' own range.
#pragma once

#include <cstdint>
#include <vector>

namespace pq::quality {

struct ValueSummary {
  std::int64_t count = 0;    // finite values
  std::int64_t missing = 0;  // values not read (NaN, infinite)
  double min = 0, max = 0, mean = 0, rms = 0, p95 = 0;
  // The percentile lies within this of the exact nearest-rank value.
  double p95_resolution = 0;
};

class ValueStatistics {
 public:
  // Bins between the least and the greatest value.
  static constexpr int kBins = 1 << 16;
  void add(double v);
  // Kept values are 4 bytes each: a week of polls at 1 s is 2.4 MB a value.
  ValueSummary summary() const;

 private:
  std::vector<float> values_;
  std::int64_t missing_ = 0;
  double sum_ = 0, sum_squares_ = 0;
};

}  // namespace pq::quality

// A fixed-step histogram of one quantity, for percentiles and distributions
// of values streamed in without keeping them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace pq::quality {

// Counts from `low` in steps of `step`. Values beyond either end (a voltage
// at 0 or twice its nominal) keep bins of the same step of their own, held
// sparsely, so the quantiles stay exact to the step at any value.
class Histogram {
 public:
  Histogram(double low, double high, double step);
  void add(double v);
  std::int64_t count() const { return count_; }
  // The nearest-rank quantile (the smallest value with at least q of the
  // values at or below it), as the upper edge of its bin, kept within
  // [min, max] of the values.
  double quantile(double q, double min, double max) const;
  // The counts in `bins` equal bins between low and high (values beyond go
  // to the end bins).
  std::vector<std::int64_t> rebinned(double low, double high, int bins) const;

 private:
  // Each bin counted, in order: those below the range, the range, those above.
  template <typename F>
  void each_bin(F f) const;

  double low_, step_;
  std::vector<std::int64_t> bins_;
  std::map<std::int64_t, std::int64_t> beyond_;  // bin index (may be < 0) -> count
  std::int64_t count_ = 0;
};

}  // namespace pq::quality

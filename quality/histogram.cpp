/*
 * Counts streamed values in fixed-step bins and answers quantiles and coarser distributions from
 * the counts alone. Values inside the range go to a dense array, the others to a sparse map under
 * the same index scale, and each_bin joins both in ascending order, which quantile needs for its
 * running sum.
 */
#include "quality/histogram.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pq::quality {

// The extra bin takes a value equal to high: from 0 to 10 in steps of 1 there are 11 bins, and 10
// lands in the last.
Histogram::Histogram(double low, double high, double step)
    : low_(low), step_(step), bins_(static_cast<std::size_t>(std::ceil((high - low) / step)) + 1) {}

void Histogram::add(double v) {
  if (!std::isfinite(v)) return;
  const double position = std::floor((v - low_) / step_);
  const double last = static_cast<double>(bins_.size() - 1);
  // The clamp keeps the cast of a huge position within int64.
  if (position >= 0 && position <= last)
    ++bins_[static_cast<std::size_t>(position)];
  else
    ++beyond_[static_cast<std::int64_t>(std::clamp(position, -1e15, 1e15))];
  ++count_;
}

template <typename F>
void Histogram::each_bin(F f) const {
  auto it = beyond_.begin();
  for (; it != beyond_.end() && it->first < 0; ++it) f(it->first, it->second);
  for (std::size_t i = 0; i < bins_.size(); ++i)
    if (bins_[i]) f(static_cast<std::int64_t>(i), bins_[i]);
  for (; it != beyond_.end(); ++it) f(it->first, it->second);
}

double Histogram::quantile(double q, double min, double max) const {
  if (count_ == 0) return 0;
  // For q 0.95 and 20 values the rank is 19; the 1e-9 stops a product rounded just above 19 from
  // becoming 20.
  const auto rank = static_cast<std::int64_t>(std::ceil(q * static_cast<double>(count_) - 1e-9));
  std::int64_t seen = 0;
  std::optional<double> found;
  each_bin([&](std::int64_t i, std::int64_t n) {
    if (found) return;
    seen += n;
    if (seen >= std::max<std::int64_t>(rank, 1))
      found = std::clamp(low_ + static_cast<double>(i + 1) * step_, min, max);
  });
  return found.value_or(max);
}

std::vector<std::int64_t> Histogram::rebinned(double low, double high, int bins) const {
  std::vector<std::int64_t> out(static_cast<std::size_t>(std::max(bins, 1)), 0);
  const double width = (high - low) / static_cast<double>(out.size());
  each_bin([&](std::int64_t i, std::int64_t n) {
    const double centre = low_ + (static_cast<double>(i) + 0.5) * step_;
    const double slot = std::floor((centre - low) / width);
    out[static_cast<std::size_t>(std::clamp(slot, 0.0, static_cast<double>(out.size() - 1)))] += n;
  });
  return out;
}

}  // namespace pq::quality

#include "quality/histogram.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

Histogram::Histogram(double low, double high, double step)
    : low_(low), step_(step), bins_(static_cast<std::size_t>(std::ceil((high - low) / step)) + 1) {}

void Histogram::add(double v) {
  const double position = std::floor((v - low_) / step_);
  const double last = static_cast<double>(bins_.size() - 1);
  ++bins_[static_cast<std::size_t>(std::clamp(position, 0.0, last))];
  ++count_;
}

double Histogram::quantile(double q, double min, double max) const {
  if (count_ == 0) return 0;
  const auto rank = static_cast<std::int64_t>(std::ceil(q * static_cast<double>(count_) - 1e-9));
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    seen += bins_[i];
    if (seen >= std::max<std::int64_t>(rank, 1))
      return std::clamp(low_ + static_cast<double>(i + 1) * step_, min, max);
  }
  return max;
}

std::vector<std::int64_t> Histogram::rebinned(double low, double high, int bins) const {
  std::vector<std::int64_t> out(static_cast<std::size_t>(std::max(bins, 1)), 0);
  const double width = (high - low) / static_cast<double>(out.size());
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    if (bins_[i] == 0) continue;
    const double centre = low_ + (static_cast<double>(i) + 0.5) * step_;
    const double slot = std::floor((centre - low) / width);
    out[static_cast<std::size_t>(std::clamp(slot, 0.0, static_cast<double>(out.size() - 1)))] +=
        bins_[i];
  }
  return out;
}

}  // namespace pq::quality

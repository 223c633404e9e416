/*
 * Spreads a stream of values over equal time buckets counted from the first finite value. When a
 * time falls beyond the last column, neighbouring buckets merge and the width doubles until it
 * fits, so memory stays bounded however long the run. Sum and count are kept rather than a mean,
 * which lets merges stay exact in weight.
 */
#include "quality/trend_buckets.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

void TrendBuckets::add(std::int64_t time_ms, double v) {
  if (!std::isfinite(v)) return;
  if (buckets_.empty()) origin_ms_ = time_ms;
  if (time_ms < origin_ms_) return;  // before the run's first value: not on the axis
  // With 600 columns of 1 s, a value 600 s in gets index 600; one doubling makes it 300. columns_
  // must be at least 1 for the loop to end.
  std::int64_t index = (time_ms - origin_ms_) / width_ms_;
  // Too long for the columns: twice as long buckets, pairs merged.
  while (index >= columns_) {
    std::vector<Bucket> merged;
    for (std::size_t i = 0; i < buckets_.size(); i += 2) {
      Bucket b = buckets_[i];
      b.start_ms = origin_ms_ + static_cast<std::int64_t>(i / 2) * 2 * width_ms_;
      if (i + 1 < buckets_.size()) {
        const Bucket& c = buckets_[i + 1];
        // An empty bucket holds zeros as min and max, which must not pass for values.
        if (c.count > 0) {
          b.min = b.count ? std::min(b.min, c.min) : c.min;
          b.max = b.count ? std::max(b.max, c.max) : c.max;
          b.sum += c.sum;
          b.count += c.count;
        }
      }
      merged.push_back(b);
    }
    buckets_ = std::move(merged);
    width_ms_ *= 2;
    index = (time_ms - origin_ms_) / width_ms_;
  }
  while (static_cast<std::int64_t>(buckets_.size()) <= index)
    buckets_.push_back(
        {origin_ms_ + static_cast<std::int64_t>(buckets_.size()) * width_ms_, 0, 0, 0, 0});
  Bucket& b = buckets_[static_cast<std::size_t>(index)];
  b.min = b.count ? std::min(b.min, v) : v;
  b.max = b.count ? std::max(b.max, v) : v;
  b.sum += v;
  ++b.count;
}

}  // namespace pq::quality

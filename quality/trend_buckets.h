// A run's values over time in a fixed number of columns, for a trend chart
// of a run of any length.
#pragma once

#include <cstdint>
#include <vector>

namespace pq::quality {

// The run over time in at most `columns` buckets of equal length: each
// bucket's lowest, highest and mean value; buckets without a value are gaps.
class TrendBuckets {
 public:
  explicit TrendBuckets(int columns = 600) : columns_(columns) {}
  void add(std::int64_t time_ms, double v);
  struct Bucket {
    std::int64_t start_ms = 0;
    double min = 0, max = 0, sum = 0;
    std::int64_t count = 0;
  };
  const std::vector<Bucket>& buckets() const { return buckets_; }
  std::int64_t bucket_ms() const { return width_ms_; }

 private:
  int columns_;
  std::int64_t origin_ms_ = 0;
  std::int64_t width_ms_ = 1000;
  std::vector<Bucket> buckets_;
};

}  // namespace pq::quality

// The points of a chart: one single-precision value per series and one label
// per point, kept so that a chart of a week of polls stays small and cheap:
// - a label that is a time of day "hh:mm:ss" is kept as its second of the day,
//   other labels as texts;
// - the oldest points scroll out in amortized constant time;
// - each series keeps the lowest and highest value of every block of points,
//   so that the lowest and highest of a long stretch are found without
//   reading every point, and a redraw costs what the pixels can show.
// Points are numbered from 0.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace pq {

class PointStore {
 public:
  // A point as drawn: x (point p at x = p + 1) and its value.
  struct Sample {
    double x;
    double value;
  };

  void set_series_count(int count);
  int series_count() const { return static_cast<int>(values_.size()); }
  // Shrinking keeps the first points; growing adds points of value 0 and no label.
  void set_point_count(int count);
  int point_count() const { return count_; }

  // Callers check the ranges.
  float value(int series, int point) const { return values_[series][first_ + point]; }
  void set_value(int series, int point, float value);
  QString label(int point) const;
  void set_label(int point, const QString& label);

  // A point after the last: one value per series (missing ones count 0).
  void append(const std::vector<float>& values, const QString& label);
  // The `count` oldest points go; point numbers shift down.
  void drop_oldest(int count);
  // Every point at once; series missing or short are filled with 0.
  void assign(std::vector<std::vector<float>> values, const QStringList& labels);

  // The lowest and highest value of series `series` over points first..last-1
  // (first < last).
  std::pair<float, float> min_max(int series, int first, int last) const;

  // Series `series` between x = lower and x = upper as `columns` pixel
  // columns of equal width can show it: every point where no column holds
  // more than two, else per column its points when it holds at most two, or
  // its lowest and highest value at the x of its first and its last point
  // (in the order that continues the line from the column's first value).
  // One more point on either side lets the line run on to the edges.
  // Replaces `out`.
  void sample(int series, double lower, double upper, int columns, std::vector<Sample>& out) const;

  // Heap bytes held (for the memory benchmark).
  std::size_t memory_bytes() const;

  // Points per block of the lowest/highest summary.
  static constexpr int kBlock = 64;

 private:
  std::uint32_t encode(const QString& label);
  void release(std::uint32_t code);
  void refresh_block(std::size_t series, std::size_t block);
  void resize_stored(std::size_t stored);
  void compact();

  std::vector<std::vector<float>> values_;  // [series][first_ + point]
  std::vector<std::vector<float>> lows_;    // [series][block]
  std::vector<std::vector<float>> highs_;   // [series][block]
  std::vector<std::uint32_t> labels_;       // [first_ + point], see encode()
  std::vector<QString> texts_;              // labels that are not times of day
  std::vector<std::uint32_t> free_texts_;
  int first_ = 0;  // stored index of point 0
  int count_ = 0;
};

}  // namespace pq

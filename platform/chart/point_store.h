// The points of a chart: one single-precision value per series and one label
// per point, kept so that a chart of a week of polls stays small and cheap:
// - a label that is a time of day "hh:mm:ss" is kept as its second of the day,
//   other labels as texts;
// - the oldest points scroll out in amortized constant time;
// - each series keeps the lowest and highest value of every block of points,
//   so that the lowest and highest of a long stretch are found without
//   reading every point, and a redraw costs what the pixels can show;
// - a value may be missing (NaN): it never counts as a value, and a line
//   drawn through the series breaks there;
// - a gap is a point where no series has a value (a poll that failed): it
//   keeps its place and its label on the point axis, and the stretches of
//   gaps are kept as runs, so that their marks are found without reading
//   every point.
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
  // A gap after the last point: no value in any series, and the label.
  // Consecutive gaps make one run.
  void append_gap(const QString& label);
  // Whether the point is a gap. A value set at a gap later leaves it a gap.
  bool is_gap(int point) const;
  // Gap points among the points kept (counts run by run).
  int gap_count() const;
  bool has_gaps() const { return first_gap_ < gaps_.size(); }
  // The `count` oldest points go; point numbers shift down.
  void drop_oldest(int count);
  // Every point at once; series missing or short are filled with 0.
  void assign(std::vector<std::vector<float>> values, const QStringList& labels);

  // The lowest and highest value of series `series` over points first..last-1
  // (first < last), missing values left out (low > high when there is none),
  // and whether a value is missing there.
  struct Extent {
    float low;
    float high;
    bool missing;
  };
  Extent extent(int series, int first, int last) const;

  // Series `series` between x = lower and x = upper as `columns` pixel
  // columns of equal width can show it: every point where no column holds
  // more than two, else per column its points when it holds at most two, or
  // its lowest and highest value at the x of its first and its last point
  // (in the order that continues the line from the column's first value).
  // One more point on either side lets the line run on to the edges.
  // A missing value is a NaN sample, where the line breaks; no line joins
  // two samples with a missing value between them. A column of more than two
  // points that misses values shows its values before the first missing one
  // joined to the left, those after the last missing one joined to the
  // right, and those in between by their lowest and highest, unjoined.
  // Replaces `out`.
  void sample(int series, double lower, double upper, int columns, std::vector<Sample>& out) const;

  // The gaps between x = lower and x = upper as `columns` pixel columns of
  // equal width can show them: per run of gaps the x span it covers (point p
  // covers p + 0.5 .. p + 1.5), runs less than a column apart joined into
  // one span. Costs what the columns can show, not what the points are.
  // Replaces `out`.
  struct Span {
    double from;
    double to;
  };
  void gap_spans(double lower, double upper, int columns, std::vector<Span>& out) const;

  // Heap bytes held (for the memory benchmark).
  std::size_t memory_bytes() const;

  // Points per block of the lowest/highest summary.
  static constexpr int kBlock = 64;

 private:
  std::uint32_t encode(const QString& label);
  void release(std::uint32_t code);
  void refresh_block(std::size_t series, std::size_t block);
  void take_value(std::size_t series, float value);
  // The first (last) point of first..last-1 whose value is missing; last
  // (first - 1) when none is. Whole blocks without one are skipped.
  int first_missing(int series, int first, int last) const;
  int last_missing(int series, int first, int last) const;
  void resize_stored(std::size_t stored);
  void compact();

  std::vector<std::vector<float>> values_;  // [series][first_ + point]
  std::vector<std::vector<float>> lows_;    // [series][block]
  std::vector<std::vector<float>> highs_;   // [series][block]
  // [series][block]: 1 when a value of the block is missing.
  std::vector<std::vector<std::uint8_t>> missing_;
  // Runs of gap points [begin, end) in stored indices, in order; those
  // before first_gap_ have scrolled out.
  struct Run {
    int begin;
    int end;
  };
  std::vector<Run> gaps_;
  std::size_t first_gap_ = 0;
  // The kept runs whose end lies after stored index `stored`.
  std::vector<Run>::const_iterator run_ending_after(int stored) const;
  std::vector<std::uint32_t> labels_;  // [first_ + point], see encode()
  std::vector<QString> texts_;         // labels that are not times of day
  std::vector<std::uint32_t> free_texts_;
  int first_ = 0;  // stored index of point 0
  int count_ = 0;
};

}  // namespace pq

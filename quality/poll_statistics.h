// Statistics of the values a patrol polled, for a power-quality report:
// voltage deviation, frequency deviation and THDu, each with the number of
// values, min, max, mean, 95th percentile, share within the limit and the
// verdict, and the span, polls and gaps of the run they cover.
//
// These are statistics of polled values: samples a PC read now and then, not
// the gap-free 10-minute aggregates the standards judge. The report says so.
//
// Streamed: each poll is added as it is read (from a journal, a file, the
// patrol); memory does not grow with the run. The percentile comes from a
// fine histogram (steps of 0.001 % and 0.0001 Hz), exact to that step.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quality/harmonic_judgement.h"
#include "quality/harmonic_limits.h"
#include "quality/supply_limits.h"

namespace pq::quality {

// One poll: the time (ms since the epoch), the voltages in V (one per phase
// the instrument measures: the first `phases` of them), the frequency in Hz,
// THDu in %. A value not read is NaN.
struct PolledValues {
  std::int64_t time_ms = 0;
  std::array<double, 3> voltage{};
  int phases = 3;
  double frequency = 0;
  double thd_u = 0;
};

enum class StandardSet { kGb, kEn };

struct PollStatisticsOptions {
  // The nominal phase voltage the polled voltages are compared with, in V;
  // the system's voltage class is its line voltage (x sqrt 3).
  double nominal_v = 220;
  StandardSet standards = StandardSet::kGb;
  double nominal_hz = 50;
  bool small_capacity = false;  // GB/T 15945: +-0.5 Hz instead of +-0.2 Hz
  // A pause between two polls longer than this is a gap.
  std::int64_t gap_ms = 60000;
};

// A fixed-step histogram of one quantity: counts from `low` in steps of
// `step`; values beyond either end count in the end bins.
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
  double low_, step_;
  std::vector<std::int64_t> bins_;
  std::int64_t count_ = 0;
};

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

struct QuantityStatistics {
  QString name;              // "电压偏差", "频率偏差", "电压总谐波畸变率"
  QString unit;              // "%" or "Hz"
  std::int64_t count = 0;    // values (a poll gives one voltage per phase)
  std::int64_t missing = 0;  // values not read (NaN)
  double min = 0, max = 0, mean = 0, p95 = 0;
  // The limit: its text ("±7%", "≤5%"), where it comes from and the share of
  // the values it asks to lie within; none when the standards give none.
  QString limit_text;
  QString limit_source;
  std::optional<double> share_within;  // of the values; none without a band
  double share_required = 1.0;
  Verdict verdict = Verdict::kNoLimit;  // kNotMeasured: no values
};

struct PollReport {
  PollStatisticsOptions options;
  std::int64_t polls = 0;
  std::int64_t first_ms = 0, last_ms = 0;
  int gaps = 0;
  std::int64_t gap_total_ms = 0, longest_gap_ms = 0;
  std::int64_t out_of_order = 0;  // polls older than the one before them
  QuantityStatistics voltage, frequency, thd;
  bool complies = true;  // no quantity exceeds its limit
  // The voltage over time (V, every phase) and the deviation's histogram.
  std::vector<TrendBuckets::Bucket> voltage_trend;
  std::int64_t trend_bucket_ms = 0;
  Histogram voltage_deviation{-50, 50, 0.001};
  // The voltage band the trend shows: nominal x (1 + low/100 .. 1 + high/100).
  std::optional<double> band_low_v, band_high_v;
};

// The harmonic limits of the set for the nominal voltage: GB/T 14549 at the
// row of the system's line voltage (up to 1 kV: 0.38 kV, 6.6 kV: 6 kV, 20 kV:
// 10 kV, 38.5 kV: 35 kV, 72.5 kV: 66 kV, above: 110 kV), or EN 50160.
HarmonicLimits harmonic_limits_for(const PollStatisticsOptions& options);

// "统计对象为轮询所得的值（非标准规定的10分钟聚合值）".
QString polled_values_label();
QString verdict_text_zh(Verdict v);

class PollStatistics {
 public:
  explicit PollStatistics(const PollStatisticsOptions& options);
  void add(const PolledValues& poll);
  PollReport report() const;

 private:
  struct Accumulator {
    explicit Accumulator(double low, double high, double step) : histogram(low, high, step) {}
    void add(double v, const std::optional<DeviationLimit>& limit);
    std::int64_t count = 0, missing = 0, within = 0;
    double min = 0, max = 0, sum = 0;
    Histogram histogram;
  };
  QuantityStatistics finish(const Accumulator& a, const std::optional<DeviationLimit>& limit,
                            QString name, QString unit) const;

  PollStatisticsOptions options_;
  std::optional<DeviationLimit> voltage_limit_, frequency_limit_, thd_limit_;
  Accumulator voltage_{-50, 50, 0.001}, frequency_{-5, 5, 0.0001}, thd_{0, 100, 0.001};
  TrendBuckets trend_;
  std::int64_t polls_ = 0, first_ms_ = 0, last_ms_ = 0, gap_total_ms_ = 0, longest_gap_ms_ = 0;
  std::int64_t out_of_order_ = 0;
  int gaps_ = 0;
};

}  // namespace pq::quality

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
#include "quality/histogram.h"
#include "quality/poll_statistics_options.h"
#include "quality/set_limits.h"
#include "quality/statistics_text.h"
#include "quality/supply_limits.h"
#include "quality/trend_buckets.h"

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

class PollStatistics {
 public:
  explicit PollStatistics(const PollStatisticsOptions& options);
  void add(const PolledValues& poll);
  PollReport report() const;

 private:
  struct Accumulator {
    explicit Accumulator(double low, double high, double step) : histogram(low, high, step) {}
    // `inside`: the value as measured lies within the limit.
    void add(double v, bool inside);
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

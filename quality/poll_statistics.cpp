/*
 * Reduces a stream of polls to running figures for voltage, frequency and THD, and judges them
 * against the limits of the chosen standards. add() feeds each poll to one accumulator per
 * quantity and tracks pauses between polls; report() can be called at any point, since it only
 * reads that state.
 */
#include "quality/poll_statistics.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

// The share a standard asks for is met when the values within it reach it,
// counted in whole values (no rounding step decides).
bool share_met(std::int64_t within, std::int64_t count, double required) {
  // With 0.95 required, 19 of 20 values pass and 18 do not; the 1e-9 only absorbs rounding in the
  // product.
  return static_cast<double>(within) >= required * static_cast<double>(count) - 1e-9;
}

}  // namespace

PollStatistics::PollStatistics(const PollStatisticsOptions& options) : options_(options) {
  const SetLimits limits = set_limits(options);
  voltage_limit_ = limits.voltage;
  frequency_limit_ = limits.frequency;
  thd_limit_ = limits.thd;
}

void PollStatistics::Accumulator::add(double v, bool inside) {
  if (!std::isfinite(v)) {
    ++missing;
    return;
  }
  // count must still hold the old number here: at zero the first value sets both ends, instead of
  // being compared with the initial ones.
  min = count ? std::min(min, v) : v;
  max = count ? std::max(max, v) : v;
  sum += v;
  ++count;
  histogram.add(v);
  if (inside) ++within;
}

void PollStatistics::add(const PolledValues& poll) {
  if (polls_ == 0) {
    first_ms_ = last_ms_ = poll.time_ms;
  } else if (poll.time_ms < last_ms_) {
    // A poll that goes back in time leaves last_ms_ alone but its values still count. After times
    // 0, 5000 and 3000, a poll at 6000 is a pause of 1000, not 3000.
    ++out_of_order_;
  } else {
    const std::int64_t pause = poll.time_ms - last_ms_;
    if (pause > options_.gap_ms) {
      ++gaps_;
      gap_total_ms_ += pause;
      longest_gap_ms_ = std::max(longest_gap_ms_, pause);
    }
    last_ms_ = poll.time_ms;
  }
  ++polls_;
  const int phases = std::clamp(poll.phases, 0, static_cast<int>(poll.voltage.size()));
  for (int k = 0; k < phases; ++k) {
    const double u = poll.voltage[static_cast<std::size_t>(k)];
    // The deviation is stored in percent, but the limit is checked on the voltage itself; the last
    // argument is the size of one percent, 2.2 V at a nominal 220 V. Without a limit nothing
    // counts as within, and finish() does not use that count.
    voltage_.add(
        voltage_deviation_percent(u, options_.nominal_v),
        voltage_limit_ && voltage_limit_->admits(u, options_.nominal_v, options_.nominal_v / 100));
    trend_.add(poll.time_ms, u);
  }
  frequency_.add(
      poll.frequency - options_.nominal_hz,
      frequency_limit_ && frequency_limit_->admits(poll.frequency, options_.nominal_hz, 1));
  thd_.add(poll.thd_u, thd_limit_ && thd_limit_->admits(poll.thd_u, 0, 1));
}

QuantityStatistics PollStatistics::finish(const Accumulator& a,
                                          const std::optional<DeviationLimit>& limit, QString name,
                                          QString unit) const {
  QuantityStatistics q;
  q.name = std::move(name);
  q.unit = std::move(unit);
  q.count = a.count;
  q.missing = a.missing;
  if (a.count > 0) {
    q.min = a.min;
    q.max = a.max;
    q.mean = a.sum / static_cast<double>(a.count);
    q.p95 = a.histogram.quantile(0.95, a.min, a.max);
  }
  if (limit) {
    q.limit_text = limit_text(*limit, q.unit == QLatin1String("Hz") ? 1 : 0);
    q.limit_source = limit->title;
    q.share_required = limit->share;
  } else {
    q.limit_text = QStringLiteral("—");
  }
  // This test comes first, so the division by a.count below never meets zero.
  if (a.count == 0) {
    q.verdict = Verdict::kNotMeasured;
  } else if (!limit) {
    q.verdict = Verdict::kNoLimit;
  } else if (limit->span) {
    // Only the sum of the largest deviations either way is bounded.
    const double span = std::max(0.0, a.max) + std::max(0.0, -a.min);
    q.verdict = span <= *limit->span + 1e-9 ? Verdict::kComplies : Verdict::kExceeds;
  } else {
    q.share_within = static_cast<double>(a.within) / static_cast<double>(a.count);
    q.verdict = share_met(a.within, a.count, limit->share) ? Verdict::kComplies : Verdict::kExceeds;
  }
  return q;
}

PollReport PollStatistics::report() const {
  PollReport r;
  r.options = options_;
  r.polls = polls_;
  r.first_ms = first_ms_;
  r.last_ms = last_ms_;
  r.gaps = gaps_;
  r.gap_total_ms = gap_total_ms_;
  r.longest_gap_ms = longest_gap_ms_;
  r.out_of_order = out_of_order_;
  r.voltage = finish(voltage_, voltage_limit_,
                     QCoreApplication::translate("pq::quality", "电压偏差"), QStringLiteral("%"));
  r.frequency =
      finish(frequency_, frequency_limit_, QCoreApplication::translate("pq::quality", "频率偏差"),
             QStringLiteral("Hz"));
  r.thd = finish(thd_, thd_limit_, QCoreApplication::translate("pq::quality", "电压总谐波畸变率"),
                 QStringLiteral("%"));
  // Only an exceeded limit fails the report: a quantity without a limit or without values does
  // not, so a report with no polls complies.
  r.complies = r.voltage.verdict != Verdict::kExceeds && r.frequency.verdict != Verdict::kExceeds &&
               r.thd.verdict != Verdict::kExceeds;
  r.voltage_trend = trend_.buckets();
  r.trend_bucket_ms = trend_.bucket_ms();
  r.voltage_deviation = voltage_.histogram;
  // The band needs both sides. At 220 V, limits of -10 and +7 percent give 198 V and 235.4 V.
  if (voltage_limit_ && voltage_limit_->low && voltage_limit_->high) {
    r.band_low_v = options_.nominal_v * (1 + *voltage_limit_->low / 100);
    r.band_high_v = options_.nominal_v * (1 + *voltage_limit_->high / 100);
  }
  return r;
}

}  // namespace pq::quality

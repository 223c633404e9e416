#include "quality/poll_statistics.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

// The share a standard asks for is met when the values within it reach it,
// counted in whole values (no rounding step decides).
bool share_met(std::int64_t within, std::int64_t count, double required) {
  return static_cast<double>(within) >= required * static_cast<double>(count) - 1e-9;
}

QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The GB/T 14549 row of a system's line voltage in kV: its nominal level.
QString gb14549_level(double line_kv) {
  if (line_kv <= 1.0) return QStringLiteral("0.38kV");
  if (line_kv <= 6.6) return QStringLiteral("6kV");
  if (line_kv <= 20.0) return QStringLiteral("10kV");
  if (line_kv <= 38.5) return QStringLiteral("35kV");
  if (line_kv <= 72.5) return QStringLiteral("66kV");
  return QStringLiteral("110kV");
}

QString band_text(const DeviationLimit& l, int decimals) {
  if (l.span) return QStringLiteral("正负偏差绝对值之和≤%1%2").arg(number(*l.span, 0), l.unit);
  QString text;
  if (l.low && l.high && *l.low == -*l.high)
    text = QStringLiteral("±%1%2").arg(number(*l.high, decimals), l.unit);
  else if (l.low && l.high)
    text = QStringLiteral("%1%3～+%2%3")
               .arg(number(*l.low, decimals), number(*l.high, decimals), l.unit);
  else if (l.high)
    text = QStringLiteral("≤%1%2").arg(number(*l.high, decimals), l.unit);
  if (l.share < 1.0) text += QStringLiteral("（%1%的值）").arg(number(l.share * 100, 0));
  return text;
}

}  // namespace

// --- Histogram -----------------------------------------------------------------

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

// --- TrendBuckets --------------------------------------------------------------

void TrendBuckets::add(std::int64_t time_ms, double v) {
  if (!std::isfinite(v)) return;
  if (buckets_.empty()) origin_ms_ = time_ms;
  if (time_ms < origin_ms_) return;  // before the run's first value: not on the axis
  std::int64_t index = (time_ms - origin_ms_) / width_ms_;
  // Too long for the columns: twice as long buckets, pairs merged.
  while (index >= columns_) {
    std::vector<Bucket> merged;
    for (std::size_t i = 0; i < buckets_.size(); i += 2) {
      Bucket b = buckets_[i];
      b.start_ms = origin_ms_ + static_cast<std::int64_t>(i / 2) * 2 * width_ms_;
      if (i + 1 < buckets_.size()) {
        const Bucket& c = buckets_[i + 1];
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

// --- PollStatistics ------------------------------------------------------------

HarmonicLimits harmonic_limits_for(const PollStatisticsOptions& options) {
  if (options.standards == StandardSet::kEn) return en50160();
  return *gb14549(gb14549_level(options.nominal_v * std::sqrt(3.0) / 1000.0));
}

QString polled_values_label() {
  return QStringLiteral("统计对象为轮询所得的值（非标准规定的10分钟聚合值）");
}

QString verdict_text_zh(Verdict v) {
  switch (v) {
    case Verdict::kComplies:
      return QStringLiteral("合格");
    case Verdict::kExceeds:
      return QStringLiteral("不合格");
    case Verdict::kNoLimit:
      return QStringLiteral("无限值");
    case Verdict::kNotMeasured:
      return QStringLiteral("无数据");
  }
  return {};
}

PollStatistics::PollStatistics(const PollStatisticsOptions& options) : options_(options) {
  const double line_v = options.nominal_v * std::sqrt(3.0);
  if (options.standards == StandardSet::kGb) {
    voltage_limit_ = gb12325(line_v, Supply::kThreePhase);
    frequency_limit_ = gb15945(options.small_capacity);
    const HarmonicLimits h = harmonic_limits_for(options);
    thd_limit_ = DeviationLimit{h.title + QStringLiteral(" THDu"),
                                h.source,
                                QStringLiteral("%"),
                                std::nullopt,
                                h.thd,
                                std::nullopt,
                                1.0};
  } else {
    voltage_limit_ = en50160_voltage();
    // The EN set holds no frequency figure here: frequency is shown, not judged.
    const HarmonicLimits h = harmonic_limits_for(options);
    // EN 50160 holds THD to 8 % for 95 % of the values, as the supply voltage.
    thd_limit_ = DeviationLimit{h.title + QStringLiteral(" THDu"),
                                h.source,
                                QStringLiteral("%"),
                                std::nullopt,
                                h.thd,
                                std::nullopt,
                                0.95};
  }
}

void PollStatistics::Accumulator::add(double v, const std::optional<DeviationLimit>& limit) {
  if (!std::isfinite(v)) {
    ++missing;
    return;
  }
  min = count ? std::min(min, v) : v;
  max = count ? std::max(max, v) : v;
  sum += v;
  ++count;
  histogram.add(v);
  if (limit && limit->within(v)) ++within;
}

void PollStatistics::add(const PolledValues& poll) {
  if (polls_ == 0) {
    first_ms_ = last_ms_ = poll.time_ms;
  } else if (poll.time_ms < last_ms_) {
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
    voltage_.add(voltage_deviation_percent(u, options_.nominal_v), voltage_limit_);
    trend_.add(poll.time_ms, u);
  }
  frequency_.add(poll.frequency - options_.nominal_hz, frequency_limit_);
  thd_.add(poll.thd_u, thd_limit_);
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
    q.limit_text = band_text(*limit, q.unit == QLatin1String("Hz") ? 1 : 0);
    q.limit_source = limit->title;
    q.share_required = limit->share;
  } else {
    q.limit_text = QStringLiteral("—");
  }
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
  r.voltage = finish(voltage_, voltage_limit_, QStringLiteral("电压偏差"), QStringLiteral("%"));
  r.frequency =
      finish(frequency_, frequency_limit_, QStringLiteral("频率偏差"), QStringLiteral("Hz"));
  r.thd = finish(thd_, thd_limit_, QStringLiteral("电压总谐波畸变率"), QStringLiteral("%"));
  r.complies = r.voltage.verdict != Verdict::kExceeds && r.frequency.verdict != Verdict::kExceeds &&
               r.thd.verdict != Verdict::kExceeds;
  r.voltage_trend = trend_.buckets();
  r.trend_bucket_ms = trend_.bucket_ms();
  r.voltage_deviation = voltage_.histogram;
  if (voltage_limit_ && voltage_limit_->low && voltage_limit_->high) {
    r.band_low_v = options_.nominal_v * (1 + *voltage_limit_->low / 100);
    r.band_high_v = options_.nominal_v * (1 + *voltage_limit_->high / 100);
  }
  return r;
}

}  // namespace pq::quality

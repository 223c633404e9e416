/*
 * Judges a stream of 10-minute values against a report set, by week and over the whole run. The
 * constructor fixes the list of quantities, and its indices tie together the tallies and the
 * verdict rows. add() feeds an unflagged interval's values to both the current week's tallies and
 * the run's; a week is turned into verdicts when a value of a later week arrives. finish() closes
 * the last week, appends the whole run and gives the result away, so it is called once, after the
 * last add().
 */
#include "quality/weekly_assessment.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "quality/set_limits.h"
#include "quality/statistics_text.h"

namespace pq::quality {

namespace {

// Joins both bands into one text when the set also has a band for all values; otherwise the first
// stands alone.
QString limit_words(const DeviationLimit& band, const std::optional<DeviationLimit>& always,
                    int decimals) {
  if (!always) return limit_text(band, decimals);
  return QCoreApplication::translate("pq::quality", "%1；%2（全部）")
      .arg(limit_text(band, decimals), limit_text(*always, decimals));
}

DeviationLimit with_share(DeviationLimit l, double share) {
  l.share = share;
  return l;
}

}  // namespace

std::vector<AssessedQuantity> assessed_quantities(const PollStatisticsOptions& o) {
  const ReportSet& set = o.standards->report;
  const SetLimits limits = set_limits(o);
  std::vector<AssessedQuantity> out;
  // Both edges are required, so a limit with span alone, such as gb12325 gives from 35 kV, yields
  // no voltage row.
  if (limits.voltage && limits.voltage->low && limits.voltage->high) {
    AssessedQuantity q;
    q.source = AssessedQuantity::Source::kVoltage;
    q.name = QCoreApplication::translate("pq::quality", "电压偏差");
    q.unit = QStringLiteral("%");
    q.band = *limits.voltage;
    q.reference = o.nominal_v;
    // Edges in % become volts: at 230 V one percent is 2.3 V, so +10 lies at 253 V.
    q.per_unit = o.nominal_v / 100;
    if (set.voltage_always) q.always = set.voltage_always();
    q.limit = limit_words(q.band, q.always, 0);
    q.basis = q.band.source;
    out.push_back(q);
  }
  {
    AssessedQuantity q;
    q.source = AssessedQuantity::Source::kFrequency;
    q.name = QCoreApplication::translate("pq::quality", "频率偏差");
    q.unit = QStringLiteral("Hz");
    q.reference = o.nominal_hz;
    // The set's own 10-second band takes precedence over the general frequency limit. per_unit
    // stays 1, as these edges are already in Hz.
    if (set.frequency_10s) {
      q.band = *set.frequency_10s();
      if (set.frequency_10s_always) q.always = set.frequency_10s_always();
    } else if (limits.frequency) {
      q.band = *limits.frequency;
    }
    // Without either edge there is nothing to judge, and the quantity is left out.
    if (q.band.low || q.band.high) {
      q.limit = limit_words(q.band, q.always, 1);
      q.basis = q.band.source;
      out.push_back(q);
    }
  }
  if (limits.thd) {
    AssessedQuantity q;
    q.source = AssessedQuantity::Source::kThd;
    q.name = QCoreApplication::translate("pq::quality", "电压总谐波畸变率");
    q.unit = QStringLiteral("%");
    // reference 0 and per_unit 1 stay as they are, so the edges are compared with the THD itself.
    q.band = *limits.thd;
    q.limit = limit_words(q.band, q.always, 1);
    q.basis = q.band.source;
    out.push_back(q);
  }
  const HarmonicLimits h = harmonic_limits_for(o);
  // Starts at 2 because order 1 is the fundamental. Orders without a limit get no row.
  for (int order = 2; order <= std::min(set.last_assessed_order, kHighestOrder); ++order) {
    const std::optional<double> limit = h.limit(order);
    if (!limit) continue;
    AssessedQuantity q;
    q.source = AssessedQuantity::Source::kHarmonic;
    q.order = order;
    q.name = QCoreApplication::translate("pq::quality", "%1次谐波电压含有率").arg(order);
    q.unit = QStringLiteral("%");
    // A harmonic has an upper edge alone; the set's share then replaces the 1.0 given here.
    q.band = with_share(DeviationLimit{h.title, h.source, QStringLiteral("%"), std::nullopt, *limit,
                                       std::nullopt, 1.0},
                        set.harmonic_share);
    q.limit = limit_words(q.band, q.always, 1);
    q.basis = h.source;
    out.push_back(q);
  }
  return out;
}

// Rows without data do not count against the period, so one with no measured values also returns
// true.
bool PeriodVerdict::complies() const {
  return std::none_of(rows.begin(), rows.end(),
                      [](const QuantityVerdict& r) { return r.verdict == Verdict::kExceeds; });
}

void WeeklyAssessment::Tally::add(const AssessedQuantity& q, double value) {
  // Must precede the band tests: admits() refuses NaN, which would otherwise count a missing value
  // as an exceedance.
  if (!std::isfinite(value)) return;
  ++n;
  if (!q.band.admits(value, q.reference, q.per_unit)) ++n1;
  if (q.always && !q.always->admits(value, q.reference, q.per_unit)) ++n2;
  const bool deviation = q.source == AssessedQuantity::Source::kVoltage ||
                         q.source == AssessedQuantity::Source::kFrequency;
  // The sign is dropped so that p95 covers both directions: 207 V and 253 V at nominal 230 V both
  // give 10.
  const double magnitude = deviation ? std::abs(value - q.reference) / q.per_unit : value;
  magnitudes.push_back(static_cast<float>(magnitude));
}

QuantityVerdict WeeklyAssessment::Tally::verdict(const AssessedQuantity& q, std::size_t index) {
  QuantityVerdict v;
  v.quantity = index;
  v.n = n;
  v.n1 = n1;
  if (q.always) v.n2 = n2;
  // Leaves the verdict at kNotMeasured and keeps the rank below from indexing an empty vector.
  if (n == 0) return v;
  // Nearest rank: the smallest value with at least 95 % of them at or below it.
  const auto rank = static_cast<std::size_t>(
      std::max<double>(1.0, std::ceil(0.95 * static_cast<double>(n) - 1e-9)));
  // rank counts from 1: 20 values give rank 19, so index 18. nth_element reorders magnitudes,
  // which does no harm because the counts are kept apart from them.
  auto at = magnitudes.begin() + static_cast<std::ptrdiff_t>(rank - 1);
  std::nth_element(magnitudes.begin(), at, magnitudes.end());
  v.p95 = *at;
  // Whole values decide: N - N1 at least the share of N (5 % of 20 is one).
  const bool share_met =
      static_cast<double>(n - n1) >= q.band.share * static_cast<double>(n) - 1e-9;
  // With a share of 0.95 and 1008 values the threshold is 957.6, so 958 must lie within and at
  // most 50 outside. n2 stays 0 when the set has no band for all values.
  v.verdict = share_met && n2 == 0 ? Verdict::kComplies : Verdict::kExceeds;
  return v;
}

WeeklyAssessment::WeeklyAssessment(const PollStatisticsOptions& options) : options_(options) {
  result_.set = options.standards;
  result_.quantities = assessed_quantities(options);
  run_.tallies.resize(result_.quantities.size());
}

void WeeklyAssessment::add(const TenMinuteValue& v) {
  if (!any_) {
    any_ = true;
    first_ms_ = v.start_ms;
    run_.start_ms = v.start_ms;
  }
  // Weeks are counted from the run's first interval, not from the calendar. An interval starting
  // exactly 7 days after it gives quotient 1 and opens the second week; a week without intervals
  // gets no period.
  const std::int64_t week_start = first_ms_ + (v.start_ms - first_ms_) / kWeekMs * kWeekMs;
  // The old week must be judged before the next one takes its place in week_.
  if (week_ && week_->start_ms != week_start) close_week();
  if (!week_) {
    week_.emplace();
    week_->start_ms = week_start;
    week_->tallies.resize(result_.quantities.size());
  }
  last_end_ms_ = v.start_ms + kTenMinutesMs;
  week_->end_ms = last_end_ms_;
  for (Period* p : {&*week_, &run_}) {
    ++p->intervals;
    if (v.flagged()) ++p->flagged;
  }
  // Flagged intervals have by now extended the period and its counts, but their values stay out of
  // the tallies.
  if (v.flagged()) return;
  for (std::size_t i = 0; i < result_.quantities.size(); ++i) {
    const AssessedQuantity& q = result_.quantities[i];
    auto add = [&](double value) {
      week_->tallies[i].add(q, value);
      run_.tallies[i].add(q, value);
    };
    switch (q.source) {
      case AssessedQuantity::Source::kVoltage:
        // Each phase is a value of its own, so a three-phase week of 1008 intervals gives up to
        // 3024 voltages.
        for (int k = 0; k < v.phases; ++k) add(v.voltage[static_cast<std::size_t>(k)]);
        break;
      case AssessedQuantity::Source::kFrequency:
        for (float f : v.frequency_10s) add(f);
        break;
      case AssessedQuantity::Source::kThd:
        add(v.thd);
        break;
      case AssessedQuantity::Source::kHarmonic:
        // Orders start at 1, so order 5 sits at index 4. An interval without acquisitions has an
        // empty vector and adds nothing.
        if (static_cast<int>(v.harmonics.size()) >= q.order)
          add(v.harmonics[static_cast<std::size_t>(q.order - 1)]);
        break;
    }
  }
}

// Takes the period by non-const reference because working out a percentile reorders its tallies.
PeriodVerdict WeeklyAssessment::verdict_of(Period& p, std::int64_t end_ms, bool whole) {
  PeriodVerdict out;
  out.start_ms = p.start_ms;
  out.end_ms = end_ms;
  out.whole_run = whole;
  out.intervals = p.intervals;
  out.flagged = p.flagged;
  for (std::size_t i = 0; i < result_.quantities.size(); ++i)
    out.rows.push_back(p.tallies[i].verdict(result_.quantities[i], i));
  return out;
}

void WeeklyAssessment::close_week() {
  // A week ends with its last interval (the run's last week may be short).
  result_.periods.push_back(verdict_of(*week_, week_->end_ms, false));
  week_.reset();
}

SetVerdict WeeklyAssessment::finish() {
  // Comes before the run's verdict so that the whole run is the last period. A run without
  // intervals still gets that one period, with zero times and no measured rows.
  if (week_) close_week();
  result_.periods.push_back(verdict_of(run_, any_ ? last_end_ms_ : 0, true));
  return std::move(result_);
}

}  // namespace pq::quality

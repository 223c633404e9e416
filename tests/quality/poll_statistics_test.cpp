// Statistics of polled values against a dozen polls computed by hand (a gap
// after the sixth, one voltage not read), under the GB and the EN set; the
// span rule of 35 kV and above; the histogram's percentile and the trend's
// buckets.
#include "quality/poll_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pq::quality {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Twelve polls, 1 s apart, with a pause of 195 s after the sixth. Phase A
// deviates 0..8, -1..-3 % from 220 V, B by +0.5 %, C by -0.5 % (not read in
// the fifth poll).
std::vector<PolledValues> dozen_polls() {
  const double a[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3};
  const double f[] = {50.00, 50.05, 49.90, 50.10, 50.20, 50.25,
                      49.85, 50.00, 50.00, 49.95, 50.05, 50.00};
  const double thd[] = {2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5.5};
  const std::int64_t t0 = 1'700'000'000'000;
  std::vector<PolledValues> polls;
  for (int i = 0; i < 12; ++i) {
    PolledValues p;
    p.time_ms = t0 + (i < 6 ? i : 194 + i) * 1000;
    const auto u = [](double percent) { return 220.0 * (1 + percent / 100); };
    p.voltage = {u(a[i]), u(0.5), i == 4 ? kNaN : u(-0.5)};
    p.frequency = f[i];
    p.thd_u = thd[i];
    polls.push_back(p);
  }
  return polls;
}

PollReport run(const PollStatisticsOptions& options, const std::vector<PolledValues>& polls) {
  PollStatistics s(options);
  for (const auto& p : polls) s.add(p);
  return s.report();
}

TEST(PollStatistics, ADozenPollsWithAGapUnderTheGbSet) {
  PollStatisticsOptions o;
  o.nominal_v = 220;
  o.standards = find_standard(Judgement::kReportSet, "gb");
  const PollReport r = run(o, dozen_polls());

  EXPECT_EQ(r.polls, 12);
  EXPECT_EQ(r.last_ms - r.first_ms, 205000);
  EXPECT_EQ(r.gaps, 1);
  EXPECT_EQ(r.gap_total_ms, 195000);
  EXPECT_EQ(r.longest_gap_ms, 195000);

  // 35 voltages (one not read): min -3, max 8, sum 36 - 6 + 6 - 5.5 = 30.5;
  // the 34th of 35 sorted is 7; all but the 8 % within +-7 %.
  EXPECT_EQ(r.voltage.count, 35);
  EXPECT_EQ(r.voltage.missing, 1);
  EXPECT_NEAR(r.voltage.min, -3, 1e-9);
  EXPECT_NEAR(r.voltage.max, 8, 1e-9);
  EXPECT_NEAR(r.voltage.mean, 30.5 / 35, 1e-9);
  EXPECT_NEAR(r.voltage.p95, 7, 0.0011);
  ASSERT_TRUE(r.voltage.share_within);
  EXPECT_NEAR(*r.voltage.share_within, 34.0 / 35, 1e-12);
  EXPECT_EQ(r.voltage.limit_text, QStringLiteral("±7%"));
  EXPECT_EQ(r.voltage.verdict, Verdict::kExceeds);
  EXPECT_DOUBLE_EQ(r.band_low_v.value_or(0), 220 * 0.93);
  EXPECT_DOUBLE_EQ(r.band_high_v.value_or(0), 220 * 1.07);

  // Frequency deviations 0 .05 -.1 .1 .2 .25 -.15 0 0 -.05 .05 0: 0.20 on the
  // edge is within, 0.25 is not.
  EXPECT_EQ(r.frequency.count, 12);
  EXPECT_NEAR(r.frequency.min, -0.15, 1e-9);
  EXPECT_NEAR(r.frequency.max, 0.25, 1e-9);
  EXPECT_NEAR(r.frequency.mean, 0.35 / 12, 1e-9);
  EXPECT_NEAR(r.frequency.p95, 0.25, 1e-9);
  EXPECT_NEAR(*r.frequency.share_within, 11.0 / 12, 1e-12);
  EXPECT_EQ(r.frequency.limit_text, QStringLiteral("±0.2Hz"));
  EXPECT_EQ(r.frequency.verdict, Verdict::kExceeds);

  // THDu 2 2 2 3 3 3 4 4 4 5 5 5.5 against 5 % (GB/T 14549 0.38 kV): 5 on the
  // limit complies, 5.5 does not.
  EXPECT_NEAR(r.thd.mean, 42.5 / 12, 1e-9);
  EXPECT_NEAR(r.thd.p95, 5.5, 1e-9);
  EXPECT_NEAR(*r.thd.share_within, 11.0 / 12, 1e-12);
  EXPECT_EQ(r.thd.limit_text, QStringLiteral("≤5%"));
  EXPECT_TRUE(r.thd.limit_source.startsWith(QStringLiteral("GB/T 14549-1993 0.38 kV")));
  EXPECT_EQ(r.thd.verdict, Verdict::kExceeds);
  EXPECT_FALSE(r.complies);
}

TEST(PollStatistics, TheSameDozenUnderTheEnSetMeetsItsNinetyFivePercent) {
  PollStatisticsOptions o;
  o.nominal_v = 220;
  o.standards = find_standard(Judgement::kReportSet, "en");
  const PollReport r = run(o, dozen_polls());
  EXPECT_EQ(r.voltage.limit_text, QStringLiteral("±10%（95%的值）"));
  EXPECT_NEAR(*r.voltage.share_within, 1.0, 1e-12);
  EXPECT_EQ(r.voltage.verdict, Verdict::kComplies);
  EXPECT_EQ(r.frequency.verdict, Verdict::kNoLimit) << "no frequency figure in the EN set";
  EXPECT_FALSE(r.frequency.share_within);
  EXPECT_EQ(r.thd.verdict, Verdict::kComplies);
  EXPECT_TRUE(r.complies);

  // 11 of 12 THD values within is under 95 %: one more value over 8 % fails.
  std::vector<PolledValues> polls = dozen_polls();
  polls[0].thd_u = 9;
  EXPECT_EQ(run(o, polls).thd.verdict, Verdict::kExceeds);
  // 19 of 20 within is exactly 95 %: complies.
  PollStatistics twenty(o);
  for (int i = 0; i < 20; ++i) {
    PolledValues p;
    p.time_ms = i * 1000;
    p.voltage = {220, 220, 220};
    p.frequency = 50;
    p.thd_u = i == 0 ? 9 : 1;
    twenty.add(p);
  }
  EXPECT_EQ(twenty.report().thd.verdict, Verdict::kComplies);
}

TEST(PollStatistics, ThirtyFiveKilovoltsAndAboveBoundTheSpanOnly) {
  struct Case {
    double high, low;  // % deviations of the run's extremes
    Verdict verdict;
  } cases[] = {{6, -3, Verdict::kComplies},
               {6, -4, Verdict::kComplies},
               {8, -3, Verdict::kExceeds},
               {-1, -9, Verdict::kComplies},
               {-1, -11, Verdict::kExceeds}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    PollStatisticsOptions o;
    o.nominal_v = 110000 / std::sqrt(3.0);
    PollStatistics s(o);
    for (double d : {c.high, c.low}) {
      PolledValues p;
      p.voltage = {o.nominal_v * (1 + d / 100), o.nominal_v, o.nominal_v};
      p.frequency = 50;
      p.thd_u = 1;
      s.add(p);
    }
    const PollReport r = s.report();
    EXPECT_EQ(r.voltage.verdict, c.verdict);
    EXPECT_FALSE(r.voltage.share_within);
    EXPECT_EQ(r.voltage.limit_text, QStringLiteral("正负偏差绝对值之和≤10%"));
    EXPECT_TRUE(r.thd.limit_source.startsWith(QStringLiteral("GB/T 14549-1993 110 kV")));
  }
}

TEST(PollStatistics, AnInstrumentWithOneVoltageGivesOneValueAPoll) {
  PollStatistics s(PollStatisticsOptions{});
  for (double u : {220.0, 231.0}) {
    PolledValues p;
    p.phases = 1;
    p.voltage = {u, kNaN, kNaN};
    p.frequency = 50;
    p.thd_u = 1;
    s.add(p);
  }
  const PollReport r = s.report();
  EXPECT_EQ(r.voltage.count, 2);
  EXPECT_EQ(r.voltage.missing, 0) << "phases not measured are not missing values";
  EXPECT_NEAR(r.voltage.mean, 2.5, 1e-9);
}

TEST(PollStatistics, NoPollsNoVerdict) {
  const PollReport r = PollStatistics(PollStatisticsOptions{}).report();
  EXPECT_EQ(r.polls, 0);
  EXPECT_EQ(r.voltage.verdict, Verdict::kNotMeasured);
  EXPECT_EQ(r.thd.verdict, Verdict::kNotMeasured);
  EXPECT_TRUE(r.complies);
}

TEST(Histogram, NearestRankQuantileToItsStep) {
  Histogram h(0, 10, 0.001);
  for (double v : {1.0, 2.0, 3.0, 4.0, 9.5}) h.add(v);
  EXPECT_NEAR(h.quantile(0.5, 1, 9.5), 3.0, 0.0011);   // 3rd of 5
  EXPECT_NEAR(h.quantile(0.8, 1, 9.5), 4.0, 0.0011);   // 4th of 5
  EXPECT_NEAR(h.quantile(0.95, 1, 9.5), 9.5, 0.0011);  // 5th of 5, kept within max
  h.add(50);                                           // beyond: the last bin
  EXPECT_EQ(h.count(), 6);
  EXPECT_EQ(h.rebinned(0, 10, 2), (std::vector<std::int64_t>{4, 2}));
}

// Values beyond the histogram's range keep their own bins: the percentile of
// an interruption (-100 %) or a doubled voltage is exact, not the end bin.
struct BeyondCase {
  std::vector<double> values;
  double q, expected;
};

class HistogramBeyond : public ::testing::TestWithParam<BeyondCase> {};

TEST_P(HistogramBeyond, QuantileExactBeyondTheRange) {
  const auto& c = GetParam();
  Histogram h(-50, 50, 0.001);
  double lo = c.values.front(), hi = c.values.front();
  for (double v : c.values) {
    h.add(v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(h.quantile(c.q, lo, hi), c.expected, 0.0011);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HistogramBeyond,
    ::testing::Values(BeyondCase{{-100, -90, -80, -70, 0}, 0.4, -90},  // 2nd of 5
                      BeyondCase{{-100, -90, -80, -70, 0}, 0.6, -80},  // 3rd of 5
                      BeyondCase{{60, 70, 80, 90, 100}, 0.8, 90},      // 4th of 5
                      BeyondCase{{10, 20, 30, 75, 120}, 0.95, 120},    // the last
                      BeyondCase{{-60, -55, 10, 55, 60}, 0.2, -60}));  // the first

// The report set's voltage limit by supply: 220 V single-phase +7 %/-10 %,
// three-phase +-7 %; a single-phase supply of another voltage has none.
struct SupplyCase {
  double nominal;
  Supply supply;
  double voltage;
  Verdict verdict;
};

class ReportSetSupply : public ::testing::TestWithParam<SupplyCase> {};

TEST_P(ReportSetSupply, TheSinglePhaseRuleWhereItApplies) {
  const auto& c = GetParam();
  PollStatisticsOptions o;
  o.nominal_v = c.nominal;
  o.supply = c.supply;
  o.standards = find_standard(Judgement::kReportSet, "gb");
  PollStatistics s(o);
  PolledValues p;
  p.phases = 1;
  p.voltage = {static_cast<double>(static_cast<float>(c.voltage)), 0, 0};
  p.frequency = 50;
  p.thd_u = 1;
  s.add(p);
  EXPECT_EQ(s.report().voltage.verdict, c.verdict) << c.voltage << " V";
}

INSTANTIATE_TEST_SUITE_P(
    Gb12325, ReportSetSupply,
    ::testing::Values(SupplyCase{220, Supply::kSinglePhase, 198.0, Verdict::kComplies},
                      SupplyCase{220, Supply::kSinglePhase, 197.9, Verdict::kExceeds},
                      SupplyCase{220, Supply::kSinglePhase, 235.4, Verdict::kComplies},
                      SupplyCase{220, Supply::kSinglePhase, 235.5, Verdict::kExceeds},
                      SupplyCase{220, Supply::kThreePhase, 198.0, Verdict::kExceeds},
                      SupplyCase{220, Supply::kThreePhase, 204.6, Verdict::kComplies},
                      SupplyCase{230, Supply::kSinglePhase, 230.0, Verdict::kNoLimit},
                      SupplyCase{230, Supply::kThreePhase, 246.1, Verdict::kComplies},
                      SupplyCase{230, Supply::kThreePhase, 246.2, Verdict::kExceeds}));

TEST(TrendBuckets, MergesToItsColumnsKeepingEveryValue) {
  TrendBuckets t(4);
  for (int s : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15}) t.add(s * 1000, s);
  // 16 s in 4 buckets of 4 s: 0-3, 4-7, nothing, 14-15.
  ASSERT_EQ(t.buckets().size(), 4u);
  EXPECT_EQ(t.bucket_ms(), 4000);
  const auto& b = t.buckets();
  EXPECT_EQ(b[0].count, 4);
  EXPECT_EQ(b[0].min, 0);
  EXPECT_EQ(b[0].max, 3);
  EXPECT_EQ(b[1].sum, 4 + 5 + 6 + 7);
  EXPECT_EQ(b[2].count, 0) << "the pause is a gap";
  EXPECT_EQ(b[3].start_ms, 12000);
  EXPECT_EQ(b[3].count, 2);
}

}  // namespace
}  // namespace pq::quality

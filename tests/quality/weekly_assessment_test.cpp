// The weekly counts at their edges: N1 exactly 5 % of N complies, one value
// more does not; one value outside +10 %/-15 % (N2) fails; a value on an edge
// in single precision lies within; flagged intervals are counted apart; the
// weeks are cut at 7 days from the first interval.
#include "quality/weekly_assessment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pq::quality {
namespace {

constexpr std::int64_t kT0 = 1'772'323'200'000;

TenMinuteValue interval(int index, double volts, unsigned flags = 0) {
  TenMinuteValue v;
  v.start_ms = kT0 + index * kTenMinutesMs;
  v.polls = 600;
  v.flags = flags;
  v.phases = 1;
  v.voltage = {volts, 0, 0};
  v.frequency = 50;
  v.frequency_10s.assign(60, 50.0f);
  v.thd = 2;
  return v;
}

struct CountCase {
  const char* what;
  std::vector<double> outside;  // voltages of the values not at 230 V
  int flagged_extremes;         // flagged intervals at 150 V besides
  std::int64_t n, n1, n2;
  Verdict verdict;
};

class En50160Counts : public ::testing::TestWithParam<CountCase> {};

const QuantityVerdict& row(const SetVerdict& s, const PeriodVerdict& p,
                           AssessedQuantity::Source source) {
  for (const QuantityVerdict& r : p.rows)
    if (s.quantities[r.quantity].source == source) return r;
  throw std::runtime_error("no such row");
}

TEST_P(En50160Counts, AtTheEdges) {
  const CountCase& c = GetParam();
  PollStatisticsOptions o;
  o.nominal_v = 230;
  o.standards = find_standard(Judgement::kReportSet, "en");
  WeeklyAssessment w(o);
  int i = 0;
  for (double u : c.outside) w.add(interval(i++, u));
  while (i < 20) w.add(interval(i++, 230));
  for (int k = 0; k < c.flagged_extremes; ++k) w.add(interval(i++, 150, kFailedPoll));
  const SetVerdict s = w.finish();
  ASSERT_EQ(s.periods.size(), 2u);  // one week and the whole run
  for (const PeriodVerdict& p : s.periods) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(p.intervals, 20 + c.flagged_extremes);
    EXPECT_EQ(p.flagged, c.flagged_extremes);
    const QuantityVerdict& v = row(s, p, AssessedQuantity::Source::kVoltage);
    EXPECT_EQ(v.n, c.n);
    EXPECT_EQ(v.n1, c.n1);
    ASSERT_TRUE(v.n2);
    EXPECT_EQ(*v.n2, c.n2);
    EXPECT_EQ(v.verdict, c.verdict);
  }
}

double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

INSTANTIATE_TEST_SUITE_P(
    Edges, En50160Counts,
    ::testing::Values(
        CountCase{"none outside", {}, 0, 20, 0, 0, Verdict::kComplies},
        CountCase{"exactly 5 % outside +-10 %", {200}, 0, 20, 1, 0, Verdict::kComplies},
        CountCase{"one value over 5 %", {200, 206}, 0, 20, 2, 0, Verdict::kExceeds},
        CountCase{"above +10 % is outside both bands", {254}, 0, 20, 1, 1, Verdict::kExceeds},
        CountCase{"one value below -15 %", {195}, 0, 20, 1, 1, Verdict::kExceeds},
        CountCase{"on the edges in single precision",
                  {f32(253.0), f32(207.0), f32(195.5)},
                  0,
                  20,
                  1,
                  0,
                  Verdict::kComplies},
        CountCase{"flagged values left out", {}, 3, 20, 0, 0, Verdict::kComplies}));

TEST(WeeklyAssessment, WeeksCutAtSevenDaysFromTheFirstInterval) {
  PollStatisticsOptions o;
  o.nominal_v = 220;
  o.standards = find_standard(Judgement::kReportSet, "gb");
  WeeklyAssessment w(o);
  const int per_week = 7 * 24 * 6;
  // Week one whole at 220 V; week two with one value at +8 % (GB: +-7 %, all values).
  for (int i = 0; i < per_week + 10; ++i) w.add(interval(i, i == per_week + 3 ? 237.6 : 220));
  const SetVerdict s = w.finish();
  ASSERT_EQ(s.periods.size(), 3u);
  EXPECT_EQ(s.periods[0].start_ms, kT0);
  EXPECT_EQ(s.periods[0].end_ms, kT0 + kWeekMs);
  EXPECT_EQ(s.periods[0].intervals, per_week);
  EXPECT_TRUE(s.periods[0].complies());
  EXPECT_EQ(s.periods[1].intervals, 10);
  EXPECT_EQ(s.periods[1].end_ms, kT0 + kWeekMs + 10 * kTenMinutesMs)
      << "ends with its last interval";
  EXPECT_FALSE(s.periods[1].complies());
  EXPECT_TRUE(s.periods[2].whole_run);
  EXPECT_EQ(s.periods[2].intervals, per_week + 10);
  const QuantityVerdict& v = row(s, s.periods[2], AssessedQuantity::Source::kVoltage);
  EXPECT_EQ(v.n1, 1);
  EXPECT_FALSE(v.n2) << "GB/T 12325 has one band";
  EXPECT_EQ(v.verdict, Verdict::kExceeds);
  // |deviation| 0 for all but one: the 95th percentile is 0.
  EXPECT_NEAR(v.p95, 0, 1e-6);
}

TEST(WeeklyAssessment, HarmonicOrdersOnlyWhereAcquisitionsAre) {
  PollStatisticsOptions o;
  o.nominal_v = 230;
  o.standards = find_standard(Judgement::kReportSet, "en");
  WeeklyAssessment w(o);
  for (int i = 0; i < 20; ++i) {
    TenMinuteValue v = interval(i, 230);
    if (i < 10) {
      v.acquisitions = 1;
      v.harmonics.assign(50, 0.2);
      v.harmonics[0] = 100;
      v.harmonics[4] = i == 0 ? 6.5 : 5.0;  // order 5: limit 6 %, one of ten over
    }
    w.add(v);
  }
  const SetVerdict s = w.finish();
  const PeriodVerdict& run = s.periods.back();
  bool seen = false;
  for (const QuantityVerdict& r : run.rows) {
    const AssessedQuantity& q = s.quantities[r.quantity];
    EXPECT_LE(q.order, 25) << "EN 50160 limits orders up to 25";
    if (q.source != AssessedQuantity::Source::kHarmonic || q.order != 5) continue;
    seen = true;
    EXPECT_EQ(r.n, 10);
    EXPECT_EQ(r.n1, 1);
    EXPECT_EQ(r.verdict, Verdict::kExceeds) << "1 of 10 is over 5 %";
    EXPECT_NEAR(r.p95, 6.5, 1e-6);  // the 10th of 10
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pq::quality

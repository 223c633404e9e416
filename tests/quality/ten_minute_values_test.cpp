// 10-minute values computed by hand: aligned and unaligned starts, a gap
// inside, a gap across a boundary, a failed poll, a lone poll; each case a
// run of polls 60 s apart (ten to a whole interval) and the intervals it gives.
#include "quality/ten_minute_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pq::quality {
namespace {

// 2026-03-01 00:00:00 UTC, a whole 10 minutes.
constexpr std::int64_t kT0 = 1'772'323'200'000;

struct Row {
  int second;    // after kT0
  double volts;  // NaN: a failed poll
};

struct Expected {
  int start_second;
  // polls counts successful polls alone; failed ones are counted beside them.
  int polls, failed;
  // Compared as a whole, so an unexpected extra flag fails the case too.
  unsigned flags;
  double rms;  // of the voltages
};

struct IntervalCase {
  const char* what;
  std::vector<Row> rows;
  std::vector<Expected> intervals;
};

constexpr double kFail = std::numeric_limits<double>::quiet_NaN();

// Both ends are included: 0 to 120 gives three polls, at 0, 60 and 120 s.
std::vector<Row> every_minute(int from, int to, double volts) {
  std::vector<Row> rows;
  for (int s = from; s <= to; s += 60) rows.push_back({s, volts});
  return rows;
}

// The rows of b must be later than those of a, since the result is fed to the aggregator in this
// order.
std::vector<Row> joined(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TenMinuteIntervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(TenMinuteIntervals, ComputedByHand) {
  const IntervalCase& c = GetParam();
  std::vector<TenMinuteValue> got;
  // Finished intervals arrive through the callback, which moves them into got. As got is captured
  // by reference, it is declared before the aggregator and so outlives it.
  TenMinuteAggregator a(60000, [&](TenMinuteValue&& v) { got.push_back(std::move(v)); });
  for (const Row& r : c.rows) {
    // The LL suffix makes the offset 64 bits wide before it is added to the epoch time.
    const std::int64_t t = kT0 + r.second * 1000LL;
    if (std::isnan(r.volts)) {
      a.failed(t);
      continue;
    }
    PolledValues p;
    p.time_ms = t;
    p.phases = 1;
    p.voltage = {r.volts, 0, 0};
    p.frequency = 50 + (r.second % 120 == 0 ? 0.02 : -0.02);
    p.thd_u = 3;
    a.poll(p);
  }
  // Hands over the interval still being filled. Without it the last expected interval would be
  // absent.
  a.finish();
  ASSERT_EQ(got.size(), c.intervals.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Expected& e = c.intervals[i];
    SCOPED_TRACE(std::string(c.what) + ", interval " + std::to_string(i));
    EXPECT_EQ(got[i].start_ms, kT0 + e.start_second * 1000LL);
    EXPECT_EQ(got[i].polls, e.polls);
    EXPECT_EQ(got[i].failed, e.failed);
    EXPECT_EQ(got[i].flags, e.flags);
    EXPECT_NEAR(got[i].voltage[0], e.rms, 1e-9);
    EXPECT_NEAR(got[i].thd, 3.0, 1e-12);
    // Ten polls of 60 s fill an interval, so five give a coverage of 0.5. A failed poll adds
    // nothing: nine good and one failed give 0.9.
    EXPECT_NEAR(got[i].coverage, std::min(1.0, e.polls / 10.0), 1e-12);
    // Polls a minute apart are too sparse for 10-second means: each
    // polled frequency stands alone.
    EXPECT_EQ(static_cast<int>(got[i].frequency_10s.size()), e.polls);
  }
}

// sqrt((220^2 + 230^2) / 2), the RMS of polls alternating 220 and 230 V.
const double kAlternating = std::sqrt((220.0 * 220 + 230.0 * 230) / 2);

std::vector<Row> alternating(int from, int to) {
  std::vector<Row> rows;
  // The voltage follows the minute, not the position in the list. A run from 300 s starts at
  // minute 5 with 230 V, so its first interval holds three values of 230 V and two of 220 V.
  for (int s = from; s <= to; s += 60) rows.push_back({s, (s / 60) % 2 ? 230.0 : 220.0});
  return rows;
}

// The cases fix the thresholds. Polls 240 s apart make a gap, 180 s apart do not. Eight polls of
// ten earn kFewPolls, nine do not. The pause from 480 to 720 s skips the polls at 540, 600 and 660
// s, leaving nine in the first interval and eight in the second, and both carry kGap. The lone
// poll at 123 s shows that an interval starts at the whole 10 minutes, not at its first poll.
INSTANTIATE_TEST_SUITE_P(
    Cases, TenMinuteIntervals,
    ::testing::Values(
        IntervalCase{"aligned start, two whole intervals",
                     alternating(0, 1140),
                     {{0, 10, 0, 0, kAlternating}, {600, 10, 0, 0, kAlternating}}},
        IntervalCase{
            "unaligned start: the first interval partial, five polls",
            alternating(300, 1140),
            {{0, 5, 0, kPartial | kFewPolls, std::sqrt((3 * 230.0 * 230 + 2 * 220.0 * 220) / 5)},
             {600, 10, 0, 0, kAlternating}}},
        IntervalCase{"run ending early: the last interval partial",
                     every_minute(0, 840, 220),
                     {{0, 10, 0, 0, 220}, {600, 5, 0, kPartial | kFewPolls, 220}}},
        IntervalCase{
            "a pause of 240 s inside (three polls missing)",
            joined(every_minute(0, 120, 220), every_minute(360, 1140, 230)),
            {{0, 7, 0, kGap | kFewPolls, std::sqrt((3 * 220.0 * 220 + 4 * 230.0 * 230) / 7)},
             {600, 10, 0, 0, 230}}},
        IntervalCase{"a pause of 180 s (two polls missing) is no gap",
                     joined(every_minute(0, 120, 220), every_minute(300, 1140, 220)),
                     {{0, 8, 0, kFewPolls, 220}, {600, 10, 0, 0, 220}}},
        IntervalCase{
            "a pause across the boundary flags both intervals",
            joined(every_minute(0, 480, 220), every_minute(720, 1740, 220)),
            {{0, 9, 0, kGap, 220}, {600, 8, 0, kGap | kFewPolls, 220}, {1200, 10, 0, 0, 220}}},
        IntervalCase{
            "a failed poll: left out of the values, the interval flagged",
            joined(joined(every_minute(0, 240, 220), {{300, kFail}}), every_minute(360, 1140, 220)),
            {{0, 9, 1, kFailedPoll, 220}, {600, 10, 0, 0, 220}}},
        IntervalCase{"a lone poll", {{123, 225}}, {{0, 1, 0, kPartial | kFewPolls, 225}}}));

// With polls 1 s apart there are enough in 10 s to average, so 600 polls give 60 means instead of
// 600 single values.
TEST(TenMinuteValues, TenSecondFrequencyMeansFromDensePolls) {
  std::vector<TenMinuteValue> got;
  TenMinuteAggregator a(1000, [&](TenMinuteValue&& v) { got.push_back(std::move(v)); });
  // 600 polls a second apart: each 10 s holds 49.9 five times and 50.3 five
  // times, a mean of 50.1.
  for (int s = 0; s < 600; ++s) {
    PolledValues p;
    p.time_ms = kT0 + s * 1000LL;
    p.phases = 1;
    p.voltage = {220, 0, 0};
    p.frequency = s % 10 < 5 ? 49.9 : 50.3;
    p.thd_u = 2;
    a.poll(p);
  }
  a.finish();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(a.dense());
  EXPECT_EQ(got[0].flags, 0u);
  ASSERT_EQ(got[0].frequency_10s.size(), 60u);
  // The means are stored as float, whose step near 50 is about 0.000004, hence a wider tolerance
  // than for the double below.
  for (float f : got[0].frequency_10s) EXPECT_NEAR(f, 50.1, 1e-5);
  EXPECT_NEAR(got[0].frequency, 50.1, 1e-9);
}

TEST(TenMinuteValues, HarmonicOrdersAsTheRmsOfTheAcquisitions) {
  std::vector<TenMinuteValue> got;
  TenMinuteAggregator a(60000, [&](TenMinuteValue&& v) { got.push_back(std::move(v)); });
  // No polls are fed at all: acquisitions alone must open an interval. At 30 s and 330 s both fall
  // into the first one.
  a.acquisition(kT0 + 30000, {100, 1, 3});
  a.acquisition(kT0 + 330000, {100, 7, 4});
  a.finish();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].acquisitions, 2);
  ASSERT_EQ(got[0].harmonics.size(), 3u);
  // Each position is combined on its own across the acquisitions. Position 2 holds 3 and 4, so
  // sqrt((9 + 16) / 2) = sqrt(12.5).
  EXPECT_NEAR(got[0].harmonics[1], 5.0, 1e-12);  // sqrt((1 + 49) / 2)
  EXPECT_NEAR(got[0].harmonics[2], std::sqrt(12.5), 1e-12);
}

TEST(TenMinuteValues, PollIntervalIsTheMedianSpacing) {
  // The spacings are 1000, 1000, 7000 and 1000 ms. Their median ignores the pause, where the mean
  // would give 2500.
  EXPECT_EQ(estimate_poll_interval({0, 1000, 2000, 9000, 10000}), 1000);
  // A single time has no spacing, which is reported as 0.
  EXPECT_EQ(estimate_poll_interval({5}), 0);
  // Rounds down to the whole 10 minutes: the last millisecond still belongs to the interval, and
  // one before kT0 belongs to the previous one.
  EXPECT_EQ(ten_minute_start(kT0 + 599999), kT0);
  EXPECT_EQ(ten_minute_start(kT0 - 1), kT0 - 600000);
}

}  // namespace
}  // namespace pq::quality

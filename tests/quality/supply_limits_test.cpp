/*
 * Checks voltage and frequency limits at the last value that complies and the first that does not.
 * A limit is judged in two ways: within() takes a deviation already worked out, in percent or Hz,
 * while admits() takes the raw reading with its reference and scale and has to allow for
 * single-precision rounding. The GB/T 12325 lookup may give no limit at all, so its result must be
 * tested before use. Where it gives one, it is either a band with a low and a high or a bound on
 * the span alone.
 */
#include "quality/supply_limits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pq::quality {
namespace {

struct BandCase {
  double nominal;
  Supply supply;
  double measured;
  bool within;
};

class Gb12325Bands : public ::testing::TestWithParam<BandCase> {};

TEST_P(Gb12325Bands, EdgesOfTheBand) {
  const auto& c = GetParam();
  const auto limit = gb12325(c.nominal, c.supply);
  // The deviation is a percentage of nominal: 235.4 V at 220 V is 15.4 / 220 = 7 % and complies,
  // 235.5 V is 7.05 % and does not.
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->within(voltage_deviation_percent(c.measured, c.nominal)), c.within)
      << c.nominal << " V measured " << c.measured;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Gb12325Bands,
    ::testing::Values(BandCase{220, Supply::kThreePhase, 235.4, true},  // +7 %
                      BandCase{220, Supply::kThreePhase, 235.5, false},
                      BandCase{220, Supply::kThreePhase, 204.6, true},  // -7 %
                      BandCase{220, Supply::kThreePhase, 204.5, false},
                      BandCase{10000, Supply::kThreePhase, 10700, true},
                      BandCase{10000, Supply::kThreePhase, 10701, false},
                      BandCase{220, Supply::kSinglePhase, 235.4, true},  // +7 %
                      BandCase{220, Supply::kSinglePhase, 235.5, false},
                      BandCase{220, Supply::kSinglePhase, 198.0, true},  // -10 %
                      BandCase{220, Supply::kSinglePhase, 197.9, false}));

TEST(Gb12325, AboveThirtyFiveKilovoltsOnlyTheSpanIsBounded) {
  const auto limit = gb12325(110000, Supply::kThreePhase);
  ASSERT_TRUE(limit);
  // Low and high stay empty here because a single reading cannot be judged against a span. It
  // takes the highest and lowest deviation of a run.
  EXPECT_FALSE(limit->low);
  EXPECT_FALSE(limit->high);
  ASSERT_TRUE(limit->span);
  EXPECT_DOUBLE_EQ(*limit->span, 10.0);
  // 35 kV itself already falls under the span rule.
  EXPECT_TRUE(gb12325(35000, Supply::kThreePhase)->span);
}

// The three-phase band still applies at 20 kV but not at 30 kV, which lies between the band and
// the span rule. The single-phase band belongs to 220 V, so 230 V has none.
TEST(Gb12325, NoBandWhereTheStandardGivesNone) {
  EXPECT_FALSE(gb12325(30000, Supply::kThreePhase));
  EXPECT_FALSE(gb12325(230, Supply::kSinglePhase));
  EXPECT_TRUE(gb12325(20000, Supply::kThreePhase));
}

TEST(SupplyLimits, En50160VoltageAndGb15945Frequency) {
  const auto en = en50160_voltage();
  // The share is the fraction of values that must comply. within() still judges one value at a
  // time and leaves the share to whoever counts them.
  EXPECT_DOUBLE_EQ(en.share, 0.95);
  EXPECT_TRUE(en.within(10.0));
  EXPECT_FALSE(en.within(10.01));
  EXPECT_TRUE(en.within(-10.0));
  EXPECT_FALSE(en.within(-10.01));
  // Deviations here are in Hz, not percent. The flag widens the band from +-0.2 to +-0.5 Hz.
  const auto f = gb15945(false);
  EXPECT_TRUE(f.within(0.2));
  EXPECT_FALSE(f.within(-0.21));
  EXPECT_TRUE(gb15945(true).within(-0.5));
  EXPECT_FALSE(gb15945(true).within(0.51));
  // A missing value must not pass as compliant.
  EXPECT_FALSE(f.within(std::nan("")));
}

// The instrument's values arrive in single precision: a value at an edge
// complies, the next value it can send beyond the edge does not.
struct SinglePrecisionCase {
  const char* what;
  DeviationLimit limit;
  double measured;  // as the instrument sends it (float32)
  // per_unit is how much of the measured quantity makes one unit of the limit: 1 for Hz, and 2.3 V
  // for 1 % of 230 V. So 246.1 V is (246.1 - 230) / 2.3 = 7 %.
  double reference, per_unit;
  bool admitted;
};

class SinglePrecisionEdges : public ::testing::TestWithParam<SinglePrecisionCase> {};

TEST_P(SinglePrecisionEdges, AValueAtTheEdgeComplies) {
  const auto& c = GetParam();
  EXPECT_EQ(c.limit.admits(c.measured, c.reference, c.per_unit), c.admitted) << c.what;
}

double f32(double v) { return static_cast<double>(static_cast<float>(v)); }
// The cast to float comes first so that nextafter moves by one float32 step, about 0.000004 at 50
// Hz. A step in double would be far too small for the instrument to send. The 1e30f merely gives
// the direction.
double next_f32(double v) {
  return static_cast<double>(std::nextafter(static_cast<float>(v), 1e30f));
}
double prev_f32(double v) {
  return static_cast<double>(std::nextafter(static_cast<float>(v), -1e30f));
}

// The limits are dereferenced while the table is built, before an assertion could run, so a row
// must name a supply that has one. The three-phase rows look the limit up by line voltage, 230 *
// sqrt(3) = 398 V, but measure against the phase voltage of 230 V. As a float 50.2 becomes about
// 50.2000008 and must be admitted, while the next step, about 50.2000046, must not.
INSTANTIATE_TEST_SUITE_P(
    Float32, SinglePrecisionEdges,
    ::testing::Values(
        SinglePrecisionCase{"50.2 Hz within +-0.2 Hz", gb15945(false), f32(50.2), 50, 1, true},
        SinglePrecisionCase{"49.8 Hz within +-0.2 Hz", gb15945(false), f32(49.8), 50, 1, true},
        SinglePrecisionCase{"one step above 50.2 Hz", gb15945(false), next_f32(50.2), 50, 1, false},
        SinglePrecisionCase{"one step below 49.8 Hz", gb15945(false), prev_f32(49.8), 50, 1, false},
        SinglePrecisionCase{"246.1 V at 230 V within +7 %",
                            *gb12325(230 * std::sqrt(3.0), Supply::kThreePhase), f32(246.1), 230,
                            2.3, true},
        SinglePrecisionCase{"one step above 246.1 V",
                            *gb12325(230 * std::sqrt(3.0), Supply::kThreePhase), next_f32(246.1),
                            230, 2.3, false},
        SinglePrecisionCase{"198 V at 220 V single-phase within -10 %",
                            *gb12325(220, Supply::kSinglePhase), f32(198.0), 220, 2.2, true},
        SinglePrecisionCase{"one step below 198 V single-phase",
                            *gb12325(220, Supply::kSinglePhase), prev_f32(198.0), 220, 2.2, false},
        SinglePrecisionCase{"253 V at 230 V within EN +10 %", en50160_voltage(), f32(253.0), 230,
                            2.3, true},
        SinglePrecisionCase{"not a number", en50160_voltage(), std::nan(""), 230, 2.3, false}));

}  // namespace
}  // namespace pq::quality

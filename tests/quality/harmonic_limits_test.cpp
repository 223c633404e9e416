/*
 * Checks the harmonic limits from the name that picks them to the text a user reads. A name such
 * as "gb14549:10kV" goes through choose_harmonic_limits to a set of limits, judge_harmonics holds
 * a table of orders and a total distortion against that set, and judgement_line and
 * judgement_table put the result into words. The expected figures are literals, so a wrong limit
 * cannot confirm itself. Two index rules run through the tests: a measured table starts at order
 * 1, while the judged orders start at order 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "quality/harmonic_judgement.h"
#include "quality/judgement_text.h"
#include "quality/limit_choice.h"

namespace pq::quality {
namespace {

// The standards' figures, order by order, written out from their tables.
struct LimitCase {
  const char* name;
  int order;  // 0: total distortion
  double limit;
};

class HarmonicLimitFigures : public ::testing::TestWithParam<LimitCase> {};

// The two assertions stop the case before an empty choice or an order without a limit is
// dereferenced, and the first prints the chooser's own error.
TEST_P(HarmonicLimitFigures, MatchTheStandard) {
  const auto& c = GetParam();
  const auto choice = choose_harmonic_limits(c.name);
  ASSERT_TRUE(choice.limits) << choice.error.toStdString();
  if (c.order == 0) {
    EXPECT_DOUBLE_EQ(choice.limits->thd, c.limit);
  } else {
    ASSERT_TRUE(choice.limits->limit(c.order)) << c.name << " order " << c.order;
    EXPECT_DOUBLE_EQ(*choice.limits->limit(c.order), c.limit) << c.name << " order " << c.order;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HarmonicLimitFigures,
    ::testing::Values(
        LimitCase{"gb14549:0.38kV", 0, 5.0}, LimitCase{"gb14549:0.38kV", 3, 4.0},
        LimitCase{"gb14549:0.38kV", 2, 2.0}, LimitCase{"gb14549:6kV", 0, 4.0},
        LimitCase{"gb14549:10kV", 49, 3.2}, LimitCase{"gb14549:10kV", 50, 1.6},
        LimitCase{"gb14549:35kV", 5, 2.4}, LimitCase{"gb14549:66kV", 4, 1.2},
        LimitCase{"gb14549:66kV", 0, 3.0}, LimitCase{"gb14549:110kV", 0, 2.0},
        LimitCase{"gb14549:110kV", 7, 1.6}, LimitCase{"gb14549:110kV", 8, 0.8},
        LimitCase{"en50160", 0, 8.0}, LimitCase{"en50160", 2, 2.0}, LimitCase{"en50160", 3, 5.0},
        LimitCase{"en50160", 4, 1.0}, LimitCase{"en50160", 5, 6.0}, LimitCase{"en50160", 6, 0.5},
        LimitCase{"en50160", 7, 5.0}, LimitCase{"en50160", 9, 1.5}, LimitCase{"en50160", 11, 3.5},
        LimitCase{"en50160", 13, 3.0}, LimitCase{"en50160", 15, 0.5}, LimitCase{"en50160", 17, 2.0},
        LimitCase{"en50160", 19, 1.5}, LimitCase{"en50160", 21, 0.5}, LimitCase{"en50160", 23, 1.5},
        LimitCase{"en50160", 24, 0.5}, LimitCase{"en50160", 25, 1.5},
        LimitCase{"ieee519:0.4kV", 0, 8.0}, LimitCase{"ieee519:0.4kV", 11, 5.0},
        LimitCase{"ieee519:1kV", 50, 5.0}, LimitCase{"ieee519:400V", 0, 8.0},
        LimitCase{"ieee519:10kV", 2, 3.0}, LimitCase{"ieee519:69kV", 0, 5.0},
        LimitCase{"ieee519:110kV", 3, 1.5}, LimitCase{"ieee519:161kV", 0, 2.5},
        LimitCase{"ieee519:220kV", 0, 1.5}, LimitCase{"ieee519:220kV", 13, 1.0}));

// An order outside the standard must give an empty limit, not zero, since a zero limit would make
// any distortion there an excess. The last order differs by standard: 25 for en50160, 50 for
// gb14549.
TEST(HarmonicLimits, NoLimitAboveTheStandardsLastOrderNorForTheFundamental) {
  const auto en = en50160();
  EXPECT_FALSE(en.limit(26));
  EXPECT_FALSE(en.limit(50));
  EXPECT_FALSE(en.limit(1));
  EXPECT_TRUE(gb14549("10kV")->limit(50));
  EXPECT_FALSE(gb14549("10kV")->limit(51));
}

TEST(LimitChoice, RefusesUnknownNamesAndListsTheValidOnes) {
  // These cover a missing voltage, one that is not listed, a voltage where none is taken, text
  // that is no number, negative and zero voltages, an unknown standard and an empty name.
  for (const char* bad : {"gb14549", "gb14549:11kV", "en50160:10kV", "ieee519", "ieee519:abc",
                          "ieee519:-1kV", "ieee519:0kV", "iec61000", ""}) {
    const auto choice = choose_harmonic_limits(bad);
    EXPECT_FALSE(choice.limits) << bad;
    EXPECT_TRUE(choice.error.contains("gb14549:10kV")) << bad;
    EXPECT_TRUE(choice.error.contains("en50160")) << bad;
  }
  // Case is ignored on input, but the id comes back in its one fixed spelling.
  EXPECT_EQ(choose_harmonic_limits("GB14549:10KV").limits->id, "gb14549:10kV");
}

// Orders 1..50 at a flat value, one order changed.
std::vector<double> table_with(int order, double value, double rest = 0.1) {
  // The order must be 1 to 50, as it indexes the vector directly. The default rest of 0.1 lies
  // below every limit these tests use, so the changed order alone decides the verdict among the
  // harmonics.
  std::vector<double> t(50, rest);
  t[0] = 100.0;
  t[order - 1] = value;
  return t;
}

struct EdgeCase {
  const char* name;
  int order;
  double measured;
  Verdict verdict;
};

// Total distortion stays at 1.0, within each standard's limit, so whether the whole judgement
// complies depends on the one order under test. An order without a limit does not spoil
// compliance, even at 40.0.
class JudgementAtTheEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(JudgementAtTheEdge, AtTheLimitCompliesJustAboveExceeds) {
  const auto& c = GetParam();
  const auto limits = *choose_harmonic_limits(c.name).limits;
  const auto j = judge_harmonics(limits, table_with(c.order, c.measured), 1.0);
  ASSERT_EQ(j.orders.size(), 49u);
  // Order 1 is the reference and is not judged, so order n sits at index n - 2 and 50 values give
  // 49 verdicts.
  const auto& v = j.orders[c.order - 2];
  EXPECT_EQ(v.order, c.order);
  EXPECT_EQ(v.measured, c.measured);
  EXPECT_EQ(v.verdict, c.verdict) << c.name << " order " << c.order << " at " << c.measured;
  EXPECT_EQ(j.complies, c.verdict != Verdict::kExceeds);
  // At the limit in single precision, no margin is left and none missing.
  if (v.limit) {
    // The float 2.4f widens to about 2.4000001, slightly above the limit 2.4. It still complies,
    // so its tiny negative margin is expected as 0; the next float up exceeds and keeps its
    // negative margin.
    EXPECT_DOUBLE_EQ(v.margin, c.verdict == Verdict::kComplies
                                   ? std::max(0.0, *v.limit - c.measured)
                                   : *v.limit - c.measured);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, JudgementAtTheEdge,
    ::testing::Values(EdgeCase{"gb14549:10kV", 3, 3.2, Verdict::kComplies},
                      EdgeCase{"gb14549:10kV", 3, 3.2001, Verdict::kExceeds},
                      // As the instrument's single-precision value says it.
                      EdgeCase{"gb14549:35kV", 3, double(2.4f), Verdict::kComplies},
                      EdgeCase{"gb14549:35kV", 3, double(std::nextafter(2.4f, 3.0f)),
                               Verdict::kExceeds},
                      EdgeCase{"gb14549:10kV", 4, 1.6, Verdict::kComplies},
                      EdgeCase{"gb14549:10kV", 4, 1.61, Verdict::kExceeds},
                      EdgeCase{"en50160", 25, 1.5, Verdict::kComplies},
                      EdgeCase{"en50160", 25, 1.51, Verdict::kExceeds},
                      EdgeCase{"en50160", 26, 40.0, Verdict::kNoLimit},
                      EdgeCase{"en50160", 50, 40.0, Verdict::kNoLimit},
                      EdgeCase{"ieee519:0.4kV", 50, 5.0, Verdict::kComplies},
                      EdgeCase{"ieee519:0.4kV", 50, 5.01, Verdict::kExceeds}));

TEST(HarmonicJudgement, TotalDistortionIsJudgedAndTheWorstValueNamed) {
  const auto limits = *gb14549("0.38kV");
  // THD exactly at 5.0 complies; order 7 has the smallest margin (4.0 - 3.9).
  auto j = judge_harmonics(limits, table_with(7, 3.9), 5.0);
  EXPECT_TRUE(j.complies);
  EXPECT_EQ(j.thd.verdict, Verdict::kComplies);
  ASSERT_TRUE(j.worst);
  EXPECT_EQ(j.worst->order, 0);  // THD: margin 0
  // At 4.0 the total has a margin of 1.0, so order 7 with 0.1 becomes the worst. The comparison is
  // a near one because 4.0 - 3.9 is not exact in binary.
  j = judge_harmonics(limits, table_with(7, 3.9), 4.0);
  ASSERT_TRUE(j.worst);
  EXPECT_EQ(j.worst->order, 7);
  EXPECT_NEAR(j.worst->margin, 0.1, 1e-12);
  j = judge_harmonics(limits, table_with(7, 3.9), 5.01);
  EXPECT_FALSE(j.complies);
  EXPECT_EQ(j.thd.verdict, Verdict::kExceeds);
  EXPECT_EQ(j.worst->order, 0);
}

TEST(HarmonicJudgement, ValuesThatAreNotNumbersAreNotMeasuredNotPassed) {
  const auto limits = *gb14549("0.38kV");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto j = judge_harmonics(limits, table_with(5, nan), 1.0);
  // Index 3 is order 5. A NaN must not be named the worst value either, as its margin compares
  // with nothing.
  EXPECT_EQ(j.orders[3].verdict, Verdict::kNotMeasured);
  EXPECT_NE(j.worst->order, 5);
  j = judge_harmonics(limits, table_with(5, 1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(j.thd.verdict, Verdict::kNotMeasured);
}

TEST(HarmonicJudgement, AShortTableJudgesTheOrdersItHolds) {
  // Three values are orders 1 to 3, which leaves two to judge; the absent orders do not count
  // against compliance.
  const auto j = judge_harmonics(*gb14549("10kV"), std::vector<double>{100.0, 1.0, 2.0}, 2.0);
  ASSERT_EQ(j.orders.size(), 2u);
  EXPECT_EQ(j.orders[1].order, 3);
  EXPECT_TRUE(j.complies);
}

TEST(JudgementText, TheLineNamesTheWorstValueAndTheTableEveryOrder) {
  const auto limits = *gb14549("10kV");
  // Order 5 has 3.2 - 2.35 = 0.85 left, less than the total's 3.0 or an even order's 1.5, so the
  // line names it.
  auto j = judge_harmonics(limits, table_with(5, 2.35), 1.0);
  EXPECT_EQ(judgement_line(limits, j),
            QStringLiteral("GB/T 14549-1993 10 kV：合格，最接近限值的是 5次（余量 0.85%）"));
  j = judge_harmonics(limits, table_with(5, 2.35), 5.2);
  EXPECT_EQ(judgement_line(limits, j),
            QStringLiteral("GB/T 14549-1993 10 kV：不合格，超限最多的是 THD（超出 1.20%）"));
  const auto table = judgement_table(limits, j);
  // Two heading lines, the total's row, 49 orders and the closing verdict make 53 lines. Order n
  // is therefore at index 3 + n - 2, which the checks below use.
  ASSERT_EQ(table.size(), 2 + 1 + 49 + 1);
  EXPECT_EQ(table[2].simplified(), "THD 5.20 4.00 -1.20 OVER");
  EXPECT_EQ(table[3 + 5 - 2].simplified(), "5 2.35 3.20 0.85 ok");
  EXPECT_EQ(table.back(), "over the limit");
  const auto en = en50160();
  const auto tail = judgement_table(en, judge_harmonics(en, table_with(30, 9.0), 1.0));
  EXPECT_EQ(tail[3 + 30 - 2].simplified(), "30 9.00 - - -");
}

}  // namespace
}  // namespace pq::quality

// The gauge's arithmetic: dial points with its own pi, blends rounded halves
// to even, the automatic geometry, tick angles and the angle rules.
#include "widgets/gauge_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "widgets/gauge_state.h"

namespace pq::gauge {
namespace {

TEST(GaugeMath, NearestRoundsHalvesToEven) {
  EXPECT_EQ(nearest(2.5), 2);
  EXPECT_EQ(nearest(3.5), 4);
  EXPECT_EQ(nearest(-1.5), -2);
  EXPECT_EQ(nearest(134.49), 134);
  EXPECT_EQ(nearest(134.51), 135);
}

TEST(GaugeMath, PolarPointsOfTheWaitDialogsDial) {
  const Dial dial{228, true, 46, 46};
  // Start lower left, end lower right, 138 degrees clockwise from straight up.
  EXPECT_EQ(polar_point(dial, 45, 0), QPoint(12, 76));
  EXPECT_EQ(polar_point(dial, 45, 270), QPoint(76, 79));
  EXPECT_EQ(polar_point(dial, 45, 270), polar_point(Dial{0, true, 46, 46}, 45, 138));
  EXPECT_EQ(polar_point(dial, 45, 135), QPoint(48, 1));  // half way: just right of the top
}

TEST(GaugeMath, PolarPointsUseTheDialsOwnPiAndTruncate) {
  // sin(90 degrees) with pi taken as 3.14159 falls just short of 1: 999, not 1000.
  EXPECT_EQ(polar_point(Dial{0, true, 0, 0}, 1000, 90), QPoint(999, 0));
  // Counter-clockwise from three o'clock: angle 0 at the right, 90 at the top.
  const Dial ccw{90, false, 46, 46};
  EXPECT_EQ(polar_point(ccw, 10, 0), QPoint(55, 46));
  EXPECT_EQ(polar_point(ccw, 10, 90), QPoint(46, 36));
  // From straight up counter-clockwise, 90 degrees is to the left.
  EXPECT_EQ(polar_point(Dial{0, false, 46, 46}, 10, 90), QPoint(36, 45));
}

TEST(GaugeMath, BlendMixesChannelsRoundingHalvesToEven) {
  const QColor black(0, 0, 0);
  EXPECT_EQ(blend(0.5, QColor(255, 253, 3), black), QColor(128, 126, 2));  // 127.5 126.5 1.5
  EXPECT_EQ(blend(0.5, QColor(1, 5, 7), black), QColor(0, 2, 4));          // 0.5 2.5 3.5
  EXPECT_EQ(blend(1, QColor(9, 9, 9), black), QColor(9, 9, 9));
  EXPECT_EQ(blend(1.7, QColor(9, 9, 9), black), QColor(9, 9, 9));
  EXPECT_EQ(blend(0, QColor(9, 9, 9), black), black);
  EXPECT_EQ(blend(-2, QColor(9, 9, 9), black), black);
  EXPECT_EQ(blend(0.25, QColor(200, 0, 0), QColor(0, 100, 0)), QColor(50, 75, 0));
}

TEST(GaugeMath, ColourAtFractionRunsThroughTheStops) {
  const Stops stops{QColor(192, 0, 0), QColor(255, 255, 0), QColor(0, 192, 0)};
  struct Case {
    double p;
    bool tricolor;
    QColor expected;
  };
  const Case cases[] = {
      {0.0, true, QColor(192, 0, 0)},   {0.25, true, QColor(224, 128, 0)},
      {0.5, true, QColor(255, 255, 0)}, {0.75, true, QColor(128, 224, 0)},
      {1.0, true, QColor(0, 192, 0)},   {0.0, false, QColor(192, 0, 0)},
      {0.5, false, QColor(96, 96, 0)},  {1.0, false, QColor(0, 192, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << (c.tricolor ? " tricolor" : " two colours"));
    EXPECT_EQ(color_at_fraction(c.p, stops, c.tricolor), c.expected);
  }
}

TEST(GaugeMath, AutomaticGeometryLeavesRoomForBorderAndTicks) {
  struct Case {
    QSize client;
    int border_width, tick_style, tick_position, tick_size;
    Geometry expected;
  };
  const Case cases[] = {
      {{93, 93}, 1, kNoTicks, kInside, 4, {46, 46, 45}},
      {{120, 80}, 1, kNoTicks, kInside, 4, {60, 40, 39}},  // wider: the height decides
      {{80, 120}, 1, kNoTicks, kInside, 4, {40, 60, 39}},
      {{93, 93}, 2, kNoTicks, kInside, 4, {46, 46, 45}},  // half of 2, plus .5, truncated: 1
      {{93, 93}, 3, kNoTicks, kInside, 4, {46, 46, 44}},
      {{93, 93}, 1, kLineTicks, kInside, 4, {46, 46, 45}},
      {{93, 93}, 1, kLineTicks, kOutside, 4, {46, 46, 42}},
      {{93, 93}, 5, kLineTicks, kOutside, 3, {46, 46, 43}},    // border wider than the ticks
      {{93, 93}, 1, kFilledCircles, kOnRim, 5, {46, 46, 44}},  // 2.5 to even: 2
      {{93, 93}, 1, kFilledCircles, kOnRim, 3, {46, 46, 44}},  // 1.5 to even: 2
      {{93, 93}, 1, kFilledCircles, kOnRim, 2, {46, 46, 45}},  // not beyond the border
  };
  for (const Case& c : cases) {
    const Geometry g =
        auto_geometry(c.client, c.border_width, c.tick_style, c.tick_position, c.tick_size);
    SCOPED_TRACE(testing::Message()
                 << c.client.width() << "x" << c.client.height() << " border " << c.border_width
                 << " ticks " << c.tick_style << "/" << c.tick_position << "/" << c.tick_size);
    EXPECT_EQ(g.x_center, c.expected.x_center);
    EXPECT_EQ(g.y_center, c.expected.y_center);
    EXPECT_EQ(g.radius, c.expected.radius);
  }
  EXPECT_EQ(line_width(45), 2);
  EXPECT_EQ(line_width(96), 4);
  EXPECT_EQ(line_width(17), 2);
  EXPECT_EQ(line_width(16), 1);
}

TEST(GaugeMath, TickAnglesStepThroughTheDial) {
  EXPECT_EQ(tick_angles(25, 100, 360), (std::vector<int>{0, 90, 180, 270}));  // 360 is 0 again
  EXPECT_EQ(tick_angles(10, 100, 270),
            (std::vector<int>{0, 27, 54, 81, 108, 135, 162, 189, 216, 243, 270}));
  // The wait dialog's: every 21.6 degrees, halves rounded up.
  EXPECT_EQ(tick_angles(12, 150, 270),
            (std::vector<int>{0, 22, 43, 65, 86, 108, 130, 151, 173, 194, 216, 238, 259}));
}

TEST(GaugeMath, TickAnglesWithoutARangeOrAStepAreNone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double frequency, range;
  };
  for (const Case c : {Case{10, 0}, Case{10, -50}, Case{0, 100}, Case{-5, 100}, Case{nan, 100},
                       Case{inf, 100}, Case{10, nan}}) {
    SCOPED_TRACE(testing::Message() << c.frequency << " over " << c.range);
    EXPECT_TRUE(tick_angles(c.frequency, c.range, 270).empty());
  }
}

TEST(GaugeMath, TinyTickStepsGiveOneTickPerDegree) {
  const std::vector<int> every = tick_angles(1e-6, 2e9, 360);
  ASSERT_EQ(every.size(), 360u);
  EXPECT_EQ(every.front(), 0);
  EXPECT_EQ(every.back(), 359);
  // Just below half a degree counted step by step gives the same set.
  const std::vector<int> stepped = tick_angles(0.499, 360, 270);
  EXPECT_EQ(stepped.size(), 271u);
}

TEST(GaugeMath, AngleRules) {
  struct Case {
    int in, out;
  };
  for (const Case c : {Case{-30, 330}, Case{725, 5}, Case{360, 0}, Case{359, 359}, Case{-720, 0},
                       Case{std::numeric_limits<int>::min(), 232}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalized_offset_angle(c.in), c.out);
  }
  for (const Case c :
       {Case{10, 45}, Case{400, 45}, Case{-90, 270}, Case{360, 360}, Case{720, 360}, Case{44, 45},
        Case{46, 46}, Case{-360, 45}, Case{361, 45}, Case{765, 45}, Case{800, 80}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalized_span(c.in), c.out);
  }
}

}  // namespace
}  // namespace pq::gauge

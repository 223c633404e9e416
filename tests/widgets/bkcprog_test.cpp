// The needle gauge as a control: its setter rules, when it redraws, what it
// draws (checked at chosen pixels), its guards, pictures and masks.
#include "widgets/bkcprog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVariant>
#include <functional>
#include <limits>

#include "gauge_test_support.h"

namespace pq {
namespace {

using namespace pq::test;
using gauge::nearest;

// Full alpha is part of each value, because pixels are compared as whole ARGB words. kGreen is the
// colour that ole_color(0, 192, 0) sets.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00C000;

// --- Setter rules.

TEST(GaugeSetters, ValuesAreBroughtIntoTheirRanges) {
  struct Case {
    const char* property;
    int set;
    int expected;
  };
  // Angles wrap by whole turns: -30 gives 330 and 725 - 720 gives 5. Span has a floor of 45 and
  // keeps a full turn as 360 instead of 0, so 400, whose remainder is 40, ends at 45. BorderWidth
  // stays between 1 and one less than the radius, here 45 - 1 = 44. Max and TickStyle keep what
  // they are given.
  const Case cases[] = {
      {"value", -5, 0},         {"value", 150, 100},     {"value", 37, 37},
      {"Min", -3, 0},           {"Min", 20, 20},         {"OffsetAngle", -30, 330},
      {"OffsetAngle", 725, 5},  {"OffsetAngle", 360, 0}, {"Span", 10, 45},
      {"Span", 400, 45},        {"Span", -90, 270},      {"Span", 360, 360},
      {"Span", 720, 360},       {"Span", 200, 200},      {"BorderWidth", 0, 1},
      {"BorderWidth", -4, 1},   {"BorderWidth", 3, 3},   {"BorderWidth", 45, 44},  // radius 45
      {"BorderWidth", 200, 44}, {"TickWidth", 0, 1},     {"TickWidth", -2, 1},
      {"TickWidth", 3, 3},      {"Max", -10, -10},       {"TickStyle", 9, 9},
  };
  for (const Case& c : cases) {
    // A fresh gauge for each row keeps one row's value from changing the limits of the next.
    auto g = shown_gauge();
    SCOPED_TRACE(testing::Message() << c.property << " = " << c.set);
    // setProperty() returns false for a name the class does not declare, so a misspelt row ends
    // the test here instead of comparing a default.
    ASSERT_TRUE(g->setProperty(c.property, QVariant(c.set)));
    EXPECT_EQ(g->property(c.property).toInt(), c.expected);
  }
}

TEST(GaugeSetters, ValueIsClampedAgainstTheCurrentMinAndMax) {
  auto g = shown_gauge();
  g->set_Min(20);
  g->set_Max(60);
  // Both limits must be in place first: with 20 to 60, 10 is raised to 20 and 70 is lowered to 60.
  g->set_value(10);
  EXPECT_EQ(g->value(), 20);
  g->set_value(70);
  EXPECT_EQ(g->value(), 60);
}

TEST(GaugeSetters, ArcAndNeedleNeverBothOff) {
  auto g = shown_gauge();
  // The steps below depend on these defaults, arc on and needle off, so the test stops if they
  // differ.
  ASSERT_TRUE(g->ShowArc());
  ASSERT_FALSE(g->ShowNeedle());
  g->set_ShowArc(false);
  EXPECT_TRUE(g->ShowNeedle());
  // The arc is off by now, so hiding the needle has to bring the arc back.
  g->set_ShowNeedle(false);
  EXPECT_TRUE(g->ShowArc());
  EXPECT_FALSE(g->ShowNeedle());
  g->set_ShowNeedle(true);
  g->set_ShowArc(true);
  EXPECT_TRUE(g->ShowNeedle());  // turning one on leaves the other
}

TEST(GaugeSetters, PercentShowsTheValueAndMasksFollowTheBackground) {
  auto g = shown_gauge();
  g->set_ShowValueAsPercent(true);
  EXPECT_TRUE(g->ShowValue());
  // The link works one way: turning the percentage on turns the text on, but turning it off leaves
  // the text showing.
  g->set_ShowValueAsPercent(false);
  EXPECT_TRUE(g->ShowValue());

  g->set_BackColor(ole_color(1, 2, 3));
  EXPECT_EQ(g->MaskColor(), ole_color(SystemColor::ButtonFace));  // not without AutoMask
  g->set_AutoMask(true);
  EXPECT_EQ(g->MaskColor(), ole_color(1, 2, 3));
  g->set_BackColor(ole_color(4, 5, 6));
  EXPECT_EQ(g->MaskColor(), ole_color(4, 5, 6));
}

TEST(GaugeSetters, ChangesAreReportedUnderTheirSavedKeys) {
  auto g = shown_gauge();
  QSignalSpy spy(g.get(), &bkCProg::property_changed);
  g->set_ShowBorder(false);
  g->set_value(3);
  g->set_ShowArc(false);  // and the needle with it
  QStringList keys;
  for (const QList<QVariant>& call : spy) keys << call.at(0).toString();
  // Comparing the whole list checks the order and that nothing extra is reported. Three setter
  // calls give four keys, as hiding the arc reports the needle too, and the keys for ShowBorder
  // and value differ from the property names.
  EXPECT_EQ(keys, (QStringList{"Border", "Value", "ShowArc", "ShowNeedle"}));
}

TEST(GaugeSetters, BorderOnATinyDialIsStillOnePixel) {
  auto g = shown_gauge(4, 4);  // radius 2 - 1 = 1
  ASSERT_EQ(g->Radius(), 1);
  // The upper limit, radius - 1, is 0 here, and the lower limit of 1 wins over it.
  g->set_BorderWidth(5);
  EXPECT_EQ(g->BorderWidth(), 1);
}

TEST(GaugeSetters, EveryPropertyIsPublishedWithKeyAndDescription) {
  bkCProg g;
  const QMetaObject* meta = g.metaObject();
  int published = 0;
  // Starting at propertyOffset() skips the properties inherited from the base classes, which have
  // no entry in the table.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const char* name = meta->property(i).name();
    if (QByteArray(name) == "Image") continue;  // read only, not saved
    const gauge::PropertyInfo* info = gauge::find_property(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_GT(std::strlen(info->description), 0u) << name;
    ++published;
  }
  // The loop finds properties without a table entry; the equal counts also rule out table entries
  // left over without a property.
  EXPECT_EQ(published, static_cast<int>(gauge::property_infos().size()));
  EXPECT_STREQ(gauge::find_property("ShowBorder")->key, "Border");
  EXPECT_STREQ(gauge::find_property("UseMask")->description,
               "Create a tranparent area from the MaskPicture & MaskColor");
}

// --- When a setter redraws. The gauge keeps what it last drew: a border
// width change with the border hidden shrinks the dial without a redraw, so
// whether the next change redraws shows at the old rim.

bool redraws(bkCProg& g, const std::function<void(bkCProg&)>& change) {
  // The probe sits at the angle of the current value, at radius 43. That is inside the dial at its
  // old radius of 45 and outside it at the new one of 41, so the pixel tells which of the two
  // drawings is on show. The caller must have hidden the border.
  const QPoint rim = at(g, 43, nearest(gauge::value_fraction(g.state()) * g.Span()));
  EXPECT_NE(shot(g).pixel(rim), kWhite) << "nothing drawn at the old rim";
  g.set_BorderWidth(9);  // radius 45 -> 41, not drawn yet
  EXPECT_EQ(g.Radius(), 41);
  // Without this check a true result could come from the border width and not from the change
  // under test.
  EXPECT_NE(shot(g).pixel(rim), kWhite) << "the border width redrew a hidden border";
  change(g);
  // White means that the dial has been drawn again at radius 41, so the change caused a redraw.
  return shot(g).pixel(rim) == kWhite;
}

TEST(GaugeSetters, RedrawOnlyWhenTheChangeCanShow) {
  using G = bkCProg;
  struct Case {
    const char* what;
    // prepare puts the gauge into the state a row needs and runs before the dial is shrunk; change
    // is the single setter call being judged.
    std::function<void(G&)> prepare;
    std::function<void(G&)> change;
    bool redraws;
  };
  const auto none = [](G&) {};
  // Many rows come in pairs that make the same change with the affected part hidden and then
  // shown, so that only prepare explains the different result.
  const Case cases[] = {
      {"value", none, [](G& g) { g.set_value(60); }, true},
      {"StartColor", none, [](G& g) { g.set_StartColor(ole_color(9, 9, 9)); }, true},
      {"NeedleColor, needle hidden", none, [](G& g) { g.set_NeedleColor(0xFF); }, false},
      {"NeedleColor, needle shown", [](G& g) { g.set_ShowNeedle(true); },
       [](G& g) { g.set_NeedleColor(0xFF); }, true},
      {"CircleColor, circle hidden", [](G& g) { g.set_ShowCircle(false); },
       [](G& g) { g.set_CircleColor(0xFF); }, false},
      {"CircleColor, circle shown", none, [](G& g) { g.set_CircleColor(0xFF); }, true},
      {"ShowZeroLine above the minimum", none, [](G& g) { g.set_ShowZeroLine(true); }, false},
      {"ShowZeroLine at the minimum",
       [](G& g) {
         g.set_value(0);
         // At the minimum the arc is empty, so without the needle there would be no coloured pixel
         // at the rim for redraws() to start from.
         g.set_ShowNeedle(true);
       },
       [](G& g) { g.set_ShowZeroLine(true); }, true},
      {"MidColor with a tricolour gradient", none, [](G& g) { g.set_MidColor(0xFF); }, true},
      {"MidColor, two colours", [](G& g) { g.set_Tricolor(false); },
       [](G& g) { g.set_MidColor(0xFF); }, false},
      {"MidColor, solid", [](G& g) { g.set_Gradient(false); }, [](G& g) { g.set_MidColor(0xFF); },
       false},
      {"EndColor, solid", [](G& g) { g.set_Gradient(false); }, [](G& g) { g.set_EndColor(0xFF); },
       false},
      {"EndColor, fading",
       [](G& g) {
         g.set_Gradient(false);
         // Fading takes its colour from between the start and end colours, so EndColor matters
         // here even with the gradient off.
         g.set_Fade(true);
       },
       [](G& g) { g.set_EndColor(0xFF); }, true},
      {"Tricolor, solid", [](G& g) { g.set_Gradient(false); }, [](G& g) { g.set_Tricolor(false); },
       false},
      {"TextColor, no text", none, [](G& g) { g.set_TextColor(0); }, false},
      {"TextColor, text shown", [](G& g) { g.set_ShowValue(true); },
       [](G& g) { g.set_TextColor(0); }, true},
      {"TextShadowColor, no shadow", [](G& g) { g.set_ShowValue(true); },
       [](G& g) { g.set_TextShadowColor(0xFF); }, false},
      {"TextShadowColor, shadow shown",
       [](G& g) {
         g.set_ShowValue(true);
         // The shadow belongs to the value text, so both switches must be on before its colour can
         // show.
         g.set_TextShadow(true);
       },
       [](G& g) { g.set_TextShadowColor(0xFF); }, true},
      {"TickColor, no ticks", none, [](G& g) { g.set_TickColor(0xFF); }, false},
      {"TickFrequency, no ticks", none, [](G& g) { g.set_TickFrequency(5); }, false},
      {"TickWidth, no ticks", none, [](G& g) { g.set_TickWidth(3); }, false},
      {"TickColor, line ticks", [](G& g) { g.set_TickStyle(1); },
       [](G& g) { g.set_TickColor(0xFF); }, true},
      {"TickStyle", none, [](G& g) { g.set_TickStyle(0); }, true},
      {"ShowValueAsPercent turned on", none, [](G& g) { g.set_ShowValueAsPercent(true); }, true},
      {"ShowValueAsPercent turned off, no text", none,
       [](G& g) { g.set_ShowValueAsPercent(false); }, false},
      {"ShowArc turned on", none, [](G& g) { g.set_ShowArc(true); }, true},
      {"ShowArc turned off (through the needle)", none, [](G& g) { g.set_ShowArc(false); }, true},
      {"AutoSize turned off", none, [](G& g) { g.set_AutoSize(false); }, false},
      {"AutoSize turned on", none, [](G& g) { g.set_AutoSize(true); }, true},
      {"MaskColor", none, [](G& g) { g.set_MaskColor(0xFF); }, false},
      {"UseMask", none, [](G& g) { g.set_UseMask(true); }, false},
      {"BackColor", none, [](G& g) { g.set_BackColor(ole_color(255, 255, 255)); }, true},
      {"Picture, none", none, [](G& g) { g.set_Picture(QImage()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = shown_gauge();
    g->set_ShowBorder(false);
    g->set_Gradient(false);
    // Leaves the gradient on, which the MidColor row without preparation needs in order to show
    // its colour.
    g->set_Gradient(true);
    // Has to come before redraws(): these setters may redraw, and after the shrink that would be
    // taken for the effect of the change.
    c.prepare(*g);
    EXPECT_EQ(redraws(*g, c.change), c.redraws);
  }
}

// --- Drawing, checked at chosen pixels.

// The wait dialog's dial on white, with a red needle and a blue border.
std::unique_ptr<bkCProg> dialog_dial() {
  auto g = shown_gauge();
  // With a span of 270 degrees, 75 of 150 stands at 75 / 150 * 270 = 135 degrees from the start of
  // the dial.
  g->set_Max(150);
  g->set_OffsetAngle(228);
  g->set_Span(270);
  g->set_ShowCircle(false);
  // Hiding the arc also turns the needle on, so no call to set_ShowNeedle() is needed.
  g->set_ShowArc(false);
  g->set_Gradient(false);
  g->set_NeedleColor(ole_color(255, 0, 0));
  g->set_BorderColor(ole_color(0, 0, 255));
  return g;
}

TEST(GaugeDrawing, NeedleEndsAtTheValue) {
  auto g = dialog_dial();
  const int ri = g->Radius() - 1;  // inside the border
  struct Case {
    int value;
    int angle;
  };
  // The minimum, the middle and the maximum of 0 to 150 fall at 0, 135 and 270 degrees.
  for (const Case c : {Case{0, 0}, Case{75, 135}, Case{150, 270}}) {
    SCOPED_TRACE(c.value);
    g->set_value(c.value);
    const QImage image = shot(*g);
    EXPECT_TRUE(near(image, at(*g, ri - 1, c.angle), kRed, 0));
    EXPECT_TRUE(near(image, at(*g, ri / 2, c.angle), kRed, 0));
    EXPECT_FALSE(near(image, at(*g, ri + 3, c.angle), kRed, 0)) << "needle runs past the rim";
    // Looking 20 degrees to both sides tells a needle from a filled sector, which would be red on
    // one of them.
    EXPECT_FALSE(near(image, at(*g, ri - 4, c.angle + 20), kRed, 1));
    EXPECT_FALSE(near(image, at(*g, ri - 4, c.angle - 20), kRed, 1));
  }
}

TEST(GaugeDrawing, NeedleTakesTheFadeColourWithoutTheArc) {
  auto g = dialog_dial();
  g->set_Fade(true);
  g->set_Tricolor(false);
  g->set_StartColor(ole_color(0, 0, 0));
  g->set_EndColor(ole_color(0, 0, 200));
  g->set_value(75);
  const QImage image = shot(*g);
  // 75 is half of 150, so the blue part lies halfway from 0 to 200. The fade colour replaces the
  // red needle colour set by dialog_dial().
  EXPECT_EQ(image.pixel(at(*g, 30, 135)), QColor(0, 0, 100).rgb());
}

TEST(GaugeDrawing, BorderArcCoversExactlyTheDial) {
  auto g = dialog_dial();
  g->set_ShowNeedle(false);  // the arc comes back: at the minimum it draws nothing
  // With an empty arc and no needle, the border is the only blue thing on the dial.
  g->set_value(0);
  const QImage image = shot(*g);
  const int r = g->Radius();
  // The samples run from 3 degrees after the start to 3 degrees before the end of the 270 degree
  // span; those in the gap keep 6 degrees away from both ends.
  for (int theta : {3, 45, 135, 225, 267}) {
    SCOPED_TRACE(theta);
    EXPECT_TRUE(near(image, at(*g, r, theta), kBlue, 1));
  }
  for (int theta : {276, 290, 315, 340, 354}) {  // the gap at the bottom
    SCOPED_TRACE(theta);
    EXPECT_FALSE(near(image, at(*g, r, theta), kBlue, 1));
  }
  // Counter-clockwise the same dial mirrors: its gap is at the bottom too.
  g->set_Clockwise(false);
  // 360 - 228 = 132 is the same start point mirrored about the vertical axis, so the angles used
  // above can be used again.
  g->set_OffsetAngle(132);
  const QImage mirrored = shot(*g);
  for (int theta : {3, 135, 267}) EXPECT_TRUE(near(mirrored, at(*g, r, theta), kBlue, 1));
  for (int theta : {276, 315, 354}) EXPECT_FALSE(near(mirrored, at(*g, r, theta), kBlue, 1));
}

TEST(GaugeDrawing, SectorColourAtAFraction) {
  auto g = shown_gauge();
  g->set_ShowBorder(false);
  // Fading: the whole sector takes the colour of the value, 1/4 of the way.
  g->set_Gradient(false);
  g->set_Fade(true);
  g->set_value(25);
  QImage image = shot(*g);
  // With three colours the middle one stands at one half, so a quarter is halfway from (192, 0, 0)
  // to (255, 255, 0), which is (223.5, 127.5, 0). The value 25 fills the first 90 degrees: 45 lies
  // inside and 135 outside.
  EXPECT_EQ(image.pixel(at(*g, 30, 45)), QColor(224, 128, 0).rgb());  // 223.5, 127.5 to even
  EXPECT_EQ(image.pixel(at(*g, 30, 135)), kWhite);                    // past the value

  // Gradient: each radial line has the colour of its own angle.
  g->set_Fade(false);
  g->set_Gradient(true);
  g->set_value(100);
  image = shot(*g);
  // These repeat the gauge's default start, middle and end colours, since this test sets none of
  // them.
  const gauge::Stops stops{QColor(192, 0, 0), QColor(255, 255, 0), QColor(0, 192, 0)};
  for (int theta : {45, 90, 180, 270, 330}) {
    SCOPED_TRACE(theta);
    const QRgb seen = image.pixel(at(*g, 38, theta));
    bool matches = false;
    // At radius 38 one degree is only about 0.66 pixels wide, so neighbouring radial lines share
    // pixels. The seen colour may belong to a line up to 3 degrees away, but must equal that
    // line's colour exactly.
    for (int t = theta - 3; t <= theta + 3; ++t)
      matches |= seen == gauge::color_at_fraction(t / 360.0, stops, true).rgb();
    EXPECT_TRUE(matches) << std::hex << seen;
  }

  // Solid: StartColor throughout.
  g->set_Gradient(false);
  // The value is still 100, so the sector reaches past 300 degrees.
  EXPECT_EQ(shot(*g).pixel(at(*g, 38, 300)), QColor(192, 0, 0).rgb());
}

TEST(GaugeDrawing, DialBackgroundFillsTheRestOfTheDial) {
  auto g = dialog_dial();
  g->set_ShowArc(true);
  g->set_ShowCircle(true);
  g->set_CircleColor(ole_color(0, 192, 0));
  g->set_StartColor(ole_color(255, 0, 0));
  // Half of the range fills 0 to 135 degrees in red and leaves 135 to 270 to the dial background;
  // 310 is in the gap.
  g->set_value(75);
  const QImage image = shot(*g);
  EXPECT_EQ(image.pixel(at(*g, 30, 60)), kRed);     // the value's side
  EXPECT_EQ(image.pixel(at(*g, 30, 210)), kGreen);  // above the value
  EXPECT_EQ(image.pixel(at(*g, 30, 310)), kWhite);  // off the dial
  // The same colour as the background stored the same way: no dial background.
  g->set_CircleColor(g->BackColor());
  EXPECT_EQ(shot(*g).pixel(at(*g, 30, 210)), kWhite);
}

TEST(GaugeDrawing, ZeroLineAtTheMinimum) {
  auto g = shown_gauge();
  g->set_ShowBorder(false);
  g->set_Gradient(false);
  g->set_value(0);
  // At the minimum the sector has no width, so no pixel takes the start colour until the zero line
  // is switched on.
  EXPECT_EQ(count(shot(*g), QColor(192, 0, 0).rgb()), 0);
  g->set_ShowZeroLine(true);
  const QImage image = shot(*g);
  EXPECT_EQ(image.pixel(at(*g, 30, 0)), QColor(192, 0, 0).rgb());
  // At radius 30, 10 degrees is about 5 pixels to the side, which shows that a thin line was drawn
  // and not a sector.
  EXPECT_NE(image.pixel(at(*g, 30, 10)), QColor(192, 0, 0).rgb());
}

std::unique_ptr<bkCProg> ticked(int style, int position, int size) {
  auto g = shown_gauge();
  // An empty arc and no dial background leave the ticks clear of other drawing.
  g->set_value(0);
  g->set_ShowCircle(false);
  g->set_TickColor(ole_color(0, 192, 0));
  g->set_TickFrequency(25);  // every 90 degrees
  g->set_TickSize(static_cast<qint16>(size));
  g->set_TickPosition(position);
  // Set last, so that the ticks appear with the settings above already in place.
  g->set_TickStyle(style);
  return g;
}

TEST(GaugeDrawing, LineTicksInsideOutsideAndOnTheRim) {
  struct Case {
    int position;
    double from, to;  // radii relative to the rim inside the border
  };
  for (const Case c :
       {Case{gauge::kInside, -6, 0}, Case{gauge::kOutside, 0, 6}, Case{gauge::kOnRim, -3, 3}}) {
    SCOPED_TRACE(c.position);
    auto g = ticked(gauge::kLineTicks, c.position, 6);
    const int ri = g->Radius() - 1;
    const QImage image = shot(*g);
    // The probes are the middle of the tick and a point 3 pixels beyond each end. An inside tick
    // runs from -6 to 0, so it must be green at ri - 3 and not at ri - 9 or ri + 3.
    for (int theta : {0, 90, 180, 270}) {
      EXPECT_TRUE(near(image, at(*g, ri + (c.from + c.to) / 2, theta), kGreen, 0)) << theta;
      EXPECT_FALSE(near(image, at(*g, ri + c.from - 3, theta), kGreen, 0)) << theta;
      EXPECT_FALSE(near(image, at(*g, ri + c.to + 3, theta), kGreen, 0)) << theta;
    }
    // 45 degrees is halfway between two ticks, so a ring instead of separate ticks would fail
    // here.
    EXPECT_FALSE(near(image, at(*g, ri + (c.from + c.to) / 2, 45), kGreen, 2));
  }
}

TEST(GaugeDrawing, ShapeTicksFilledAndHollow) {
  struct Case {
    int style;
    bool filled;
  };
  for (const Case c : {Case{gauge::kFilledCircles, true}, Case{gauge::kHollowCircles, false},
                       Case{gauge::kFilledSquares, true}, Case{gauge::kHollowSquares, false}}) {
    SCOPED_TRACE(c.style);
    auto g = ticked(c.style, gauge::kOutside, 8);
    ASSERT_EQ(g->Radius(), 38);  // 46 less the ticks' 8
    // The rim inside the border is at 38 - 1 = 37, and an outside tick 8 pixels long has its
    // middle 4 further out.
    const QPoint centre = at(*g, 37 + 4, 90);
    const QImage image = shot(*g);
    EXPECT_EQ(image.pixel(centre) == kGreen, c.filled);
    EXPECT_EQ(image.pixel(centre + QPoint(0, -4)), kGreen);  // top edge of the box
    EXPECT_NE(image.pixel(centre + QPoint(0, -6)), kGreen);
    // The corner is 4 pixels across and 4 up, about 5.7 from the centre. A square covers it, while
    // a circle of radius 4 does not reach it.
    const bool corner = image.pixel(centre + QPoint(-4, -4)) == kGreen;
    const bool square = c.style == gauge::kFilledSquares || c.style == gauge::kHollowSquares;
    EXPECT_EQ(corner, square);
  }
}

TEST(GaugeDrawing, ValueTextCentredWithItsShadow) {
  auto g = shown_gauge(120, 120);
  g->set_ShowBorder(false);
  g->set_ShowArc(false);
  g->set_ShowNeedle(false);  // arc back, at the minimum: nothing but text
  g->set_value(0);
  g->set_Max(8);
  g->set_value(4);
  // At 4 of 8 the arc would be visible, so it goes off again. That turns the needle on, which is
  // why the needle is painted white on white below.
  g->set_ShowArc(false);
  g->set_Gradient(false);
  g->set_NeedleColor(ole_color(255, 255, 255));  // out of sight
  QFont font = g->Font();
  // A size in pixels keeps the text equally large whatever the screen resolution.
  font.setPixelSize(40);
  font.setBold(true);
  g->set_Font(font);
  g->set_TextColor(ole_color(0, 0, 0));
  g->set_TextShadowColor(ole_color(255, 0, 0));
  g->set_TextShadowXOffset(3);
  g->set_TextShadowYOffset(3);
  g->set_TextShadow(true);
  g->set_TextOffsetX(10);
  g->set_ShowValue(true);
  EXPECT_EQ(gauge::value_text(g->state()), "4");
  const QImage image = shot(*g);
  // Gives the smallest rectangle around the pixels of exactly this colour, or an empty one if
  // there are none. Blended edge pixels do not count, so the checks below allow a few pixels of
  // slack.
  auto bounds = [&image](QRgb color) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == color) r |= QRect(x, y, 1, 1);
    return r;
  };
  const QRect text = bounds(0xFF000000);
  const QRect shadow = bounds(kRed);
  ASSERT_FALSE(text.isEmpty());
  ASSERT_FALSE(shadow.isEmpty());
  // The middle of the 120 pixel control plus the text offset of 10.
  EXPECT_NEAR(text.center().x(), 60 + 10, 4);
  EXPECT_NEAR(text.center().y(), 60, 6);
  // The shadow lies down and to the right, where the text does not cover it, so the right and
  // bottom edges show its offset of 3.
  EXPECT_NEAR(shadow.right() - text.right(), 3, 1);
  EXPECT_NEAR(shadow.bottom() - text.bottom(), 3, 1);
}

TEST(GaugeDrawing, PercentTextIsAWholePercentage) {
  // value_text() needs only the state, so no widget is created here.
  gauge::GaugeState s;
  s.ShowValueAsPercent = true;
  s.Max = 8;
  s.value = 1;  // 12.5 %
  // 1 / 8 is 12.5 %, and the half is rounded up.
  EXPECT_EQ(gauge::value_text(s), "13%");
  s.value = 8;
  EXPECT_EQ(gauge::value_text(s), "100%");
  s.ShowValueAsPercent = false;
  EXPECT_EQ(gauge::value_text(s), "8");
  s.ShowValueAsPercent = true;
  s.Max = 0;  // no range: no division, 0 %
  s.value = 0;
  EXPECT_EQ(gauge::value_text(s), "0%");
}

TEST(GaugeDrawing, DialogSizedGaugeHasItsGeometry) {
  auto g = shown_gauge(93, 93);
  // 93 / 2 gives 46 in whole numbers, and the radius is one less.
  EXPECT_EQ(QPoint(g->XCenter(), g->YCenter()), QPoint(46, 46));
  EXPECT_EQ(g->Radius(), 45);
  EXPECT_EQ(gauge::line_width(g->Radius()), 2);
  // Inset takes a pixel on each side: a 95 x 95 control has the same dial.
  auto inset = shown_gauge(95, 95);
  inset->set_Inset(true);
  EXPECT_EQ(inset->client_rect(), QRect(1, 1, 93, 93));
  // The centre stays at 46 although the client area starts at (1, 1), so it is counted from the
  // corner of that area and not of the control.
  EXPECT_EQ(QPoint(inset->XCenter(), inset->YCenter()), QPoint(46, 46));
  EXPECT_EQ(inset->Radius(), 45);
  inset->set_AutoSize(false);
  inset->resize(200, 200);
  EXPECT_EQ(inset->Radius(), 45);  // left alone without AutoSize
}

// --- Guards.

TEST(GaugeGuards, NoTicksWithoutARangeOrAStep) {
  struct Case {
    const char* what;
    int min, max;
    float frequency;
  };
  // Two rows leave no range to divide, and two have a step that never moves forward.
  for (const Case c : {Case{"Max = Min", 0, 0, 10}, Case{"Max < Min", 50, 10, 10},
                       Case{"step 0", 0, 100, 0}, Case{"negative step", 0, 100, -5}}) {
    SCOPED_TRACE(c.what);
    auto g = ticked(gauge::kLineTicks, gauge::kInside, 6);
    g->set_Min(c.min);
    g->set_Max(c.max);
    g->set_TickFrequency(c.frequency);
    g->set_ShowNeedle(true);
    g->set_NeedleColor(ole_color(255, 0, 0));
    const QImage image = shot(*g);
    EXPECT_EQ(count(image, kGreen), 0);
    // The needle stands at the start of the dial.
    EXPECT_EQ(image.pixel(at(*g, 30, 0)), kRed);
  }
}

TEST(GaugeGuards, TinyTickStepPutsATickOnEveryDegree) {
  auto g = ticked(gauge::kLineTicks, gauge::kInside, 6);
  g->set_Max(2000000000);
  // Taken literally, 2000000000 / 0.001 would be 2 million million ticks. The expected result is a
  // ring, with ticks no closer than a degree.
  g->set_TickFrequency(0.001f);
  const QImage image = shot(*g);
  const int ri = g->Radius() - 1;
  // One-pixel lines a degree apart: a ring, all round.
  for (int theta = 0; theta < 360; theta += 7)
    EXPECT_TRUE(near(image, at(*g, ri - 3, theta), kGreen, 1)) << theta;
}

TEST(GaugeGuards, ValueLeftOutsideByALaterMaxIsDrawnAtTheEnd) {
  auto g = dialog_dial();
  g->set_value(90);
  // Changing a limit does not clamp the value again; only the drawing is held to the range, so 90
  // is shown as 50, at 270 degrees.
  g->set_Max(50);
  EXPECT_EQ(g->value(), 90);  // kept as set
  EXPECT_EQ(gauge::shown_value(g->state()), 50);
  const QImage image = shot(*g);
  EXPECT_EQ(image.pixel(at(*g, 30, 270)), kRed);
  g->set_Min(60);  // now below: drawn at the start
  // Min is now 60 and Max 50, so there is no range left and the fraction falls back to 0.
  EXPECT_EQ(gauge::value_fraction(g->state()), 0);
}

TEST(GaugeGuards, NothingDrawnWithoutARadius) {
  for (int radius : {0, -5}) {
    SCOPED_TRACE(radius);
    auto g = shown_gauge();
    // With AutoSize on, the radius would follow the size of the control and the value set below
    // would not last.
    g->set_AutoSize(false);
    g->set_ShowNeedle(true);
    g->set_ShowValue(true);
    g->set_TickStyle(1);
    g->set_Radius(radius);
    // Needle, text and ticks are all switched on, yet each of the 93 * 93 pixels must stay white.
    EXPECT_EQ(count(shot(*g), kWhite), 93 * 93);
  }
}

TEST(GaugeGuards, DialsFarBeyondTheControlDrawWithoutOverflow) {
  auto g = shown_gauge();
  g->set_AutoSize(false);
  g->set_TickStyle(gauge::kFilledSquares);
  g->set_ShowValue(true);
  // Adding anything positive to the largest int overflows, so the text offset, centre and radius
  // are all put at that limit.
  g->set_TextOffsetX(std::numeric_limits<int>::max());
  g->set_XCenter(std::numeric_limits<int>::max());
  g->set_Radius(std::numeric_limits<int>::max());
  // Brings the centre back onto the control while the radius stays huge, so that there is a pixel
  // to check.
  g->set_XCenter(46);
  g->set_Span(360);
  g->set_value(100);
  g->set_Gradient(false);
  // The centre is on the control: the full sector covers it.
  EXPECT_EQ(shot(*g).pixel(46, 46), QColor(192, 0, 0).rgb());
}

// --- Pictures and masks.

QImage quarters() {
  // Each quarter has its own colour, so the corners of the stretched picture show that it is
  // neither flipped nor cropped.
  QImage q(2, 2, QImage::Format_RGB32);
  q.setPixel(0, 0, kRed);
  q.setPixel(1, 0, kGreen);
  q.setPixel(0, 1, kBlue);
  q.setPixel(1, 1, 0xFF000000);
  return q;
}

TEST(GaugePictures, PictureIsStretchedUnderTheDial) {
  auto g = shown_gauge();
  g->set_ShowBorder(false);
  g->set_value(0);
  g->set_Picture(quarters());
  // Image() has the size of the control, not that of the 2 x 2 picture.
  EXPECT_EQ(g->Image().size(), QSize(93, 93));
  QImage image = shot(*g);
  EXPECT_EQ(image.pixel(0, 0), kRed);
  EXPECT_EQ(image.pixel(92, 0), kGreen);
  EXPECT_EQ(image.pixel(0, 92), kBlue);
  g->resize(60, 40);
  image = shot(*g);
  // After the resize the picture is stretched again, so the new last pixel shows its bottom right
  // quarter.
  EXPECT_EQ(image.pixel(59, 39), 0xFF000000);
  g->set_Picture(QImage());
  EXPECT_TRUE(g->Image().isNull());
  EXPECT_EQ(shot(*g).pixel(0, 0), kWhite);
  // The pixels are left unset because only the size is read.
  g->set_Picture(QImage(10, 20, QImage::Format_RGB32));
  g->set_Inset(true);
  g->AutoSizeToPicture();
  // Inset adds a pixel on each side: 10 + 2 by 20 + 2.
  EXPECT_EQ(g->size(), QSize(12, 22));
}

TEST(GaugePictures, MaskPictureCutsOutItsMaskColour) {
  auto g = shown_gauge();
  g->set_value(0);
  g->set_ShowBorder(false);
  // The mask is stretched over the control like the picture, so two pixels are enough to split it
  // into a left and a right half.
  QImage mask(2, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, 0xFFFFFFFF);  // left half: the mask colour
  mask.setPixel(1, 0, 0xFF000000);
  g->set_MaskPicture(mask);
  g->set_MaskColor(ole_color(255, 255, 255));
  g->set_BackColor(ole_color(0, 0, 255));
  // The colour handed to shot() is what lies behind the gauge, so green in the result means that
  // the gauge lets it through.
  EXPECT_EQ(shot(*g, kGreen).pixel(1, 1), kBlue);  // no effect until UseMask
  g->set_UseMask(true);
  const QImage image = shot(*g, kGreen);
  EXPECT_EQ(image.pixel(1, 1), kGreen);  // see-through
  EXPECT_EQ(image.pixel(91, 1), kBlue);
}

TEST(GaugePictures, TransparentWithoutAMaskShowsOnlyTheDrawing) {
  auto g = shown_gauge();
  g->set_Gradient(false);
  g->set_UseMask(true);
  const QImage image = shot(*g, kGreen);
  // The corner lies outside the dial, where nothing was drawn, so the green behind the gauge shows
  // there.
  EXPECT_EQ(image.pixel(1, 1), kGreen);
  EXPECT_EQ(image.pixel(at(*g, 30, 90)), QColor(192, 0, 0).rgb());
}

TEST(GaugePictures, AutoMaskMakesTheBackgroundSeeThroughAndForgetsOldDrawings) {
  auto g = shown_gauge();
  g->set_Gradient(false);
  g->set_BackColor(ole_color(0, 0, 255));
  // 80 of 100 reaches 288 degrees, so 250 is inside the sector. The later value of 10 reaches only
  // 36 and leaves that point empty.
  g->set_value(80);
  g->set_AutoMask(true);
  EXPECT_EQ(g->MaskColor(), ole_color(0, 0, 255));
  QImage image = shot(*g, kGreen);
  EXPECT_EQ(image.pixel(1, 1), kGreen);
  EXPECT_EQ(image.pixel(at(*g, 30, 250)), QColor(192, 0, 0).rgb());
  // Image() has to hold the finished drawing too, not just the background.
  EXPECT_EQ(g->Image().pixel(at(*g, 30, 250)), QColor(192, 0, 0).rgb());
  // Off again: the last drawing does not stay behind as a background.
  g->set_AutoMask(false);
  g->set_value(10);
  image = shot(*g, kGreen);
  EXPECT_EQ(image.pixel(1, 1), kBlue);
  EXPECT_EQ(image.pixel(at(*g, 30, 250)), kWhite);  // the dial's own background
}

TEST(GaugeMethods, RecheckColorsPicksUpANewPalette) {
  auto g = shown_gauge();
  g->set_ShowBorder(false);
  g->set_Gradient(false);
  g->set_StartColor(ole_color(SystemColor::Highlight));
  // The palette belongs to the whole application, so it is saved here and put back at the end;
  // otherwise later tests would see the changed highlight colour.
  const QPalette saved = QGuiApplication::palette();
  QPalette changed = saved;
  changed.setColor(QPalette::Highlight, QColor(1, 2, 3));
  QGuiApplication::setPalette(changed);
  g->Repaint();
  // Repaint() draws with colours worked out earlier, so the new palette has no effect until
  // RecheckColors() looks them up again. EXPECT lets the test go on after a failure, so the
  // palette is still restored.
  EXPECT_NE(shot(*g).pixel(at(*g, 30, 90)), QColor(1, 2, 3).rgb());  // stops kept
  g->RecheckColors();
  g->Repaint();
  EXPECT_EQ(shot(*g).pixel(at(*g, 30, 90)), QColor(1, 2, 3).rgb());
  QGuiApplication::setPalette(saved);
}

}  // namespace
}  // namespace pq

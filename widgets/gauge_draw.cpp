/*
 * Paints the gauge from a GaugeState in layers, each over the ones before. draw_dial turns the
 * shown value into a fraction and then into one whole end angle, which the background, the value
 * sector and the needle share, so they meet on the same ray. Partial dials and the sector are fans
 * of radial lines, one per degree. Colours are stored as numbers and resolved through the palette
 * just before use, except the gradient stops, which the caller passes in resolved.
 */
#include "widgets/gauge_draw.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "widgets/gauge_canvas.h"

namespace pq::gauge {

int shown_value(const GaugeState& s) {
  if (s.Max < s.Min) return s.value;  // no range to keep it in
  return std::clamp(s.value, s.Min, s.Max);
}

double value_fraction(const GaugeState& s) {
  // Subtracted as doubles, since Max - Min can overflow an int when Min is negative.
  const double range = static_cast<double>(s.Max) - s.Min;
  if (range < 1) return 0;
  return (static_cast<double>(shown_value(s)) - s.Min) / range;
}

QString value_text(const GaugeState& s) {
  // Adding 0.5 and taking the floor rounds halves up: 1 in a range of 0..8 is 12.5 and shows as
  // 13%, where nearest() would give 12.
  if (s.ShowValueAsPercent)
    return QString::number(static_cast<long long>(std::floor(value_fraction(s) * 100 + 0.5))) +
           QLatin1Char('%');
  return QString::number(shown_value(s));
}

Stops translated_stops(const GaugeState& s, const QPalette& palette) {
  return {translate_color(s.StartColor, palette), translate_color(s.MidColor, palette),
          translate_color(s.EndColor, palette)};
}

namespace {

Box circle_box(const GaugeState& s) {
  const double x = s.XCenter, y = s.YCenter, r = s.Radius;
  // The extra 1 makes up for the box leaving out its right and bottom edge: centre 50 and radius
  // 40 give 10..91, which covers pixels 10 to 90.
  return {to_pixel(x - r), to_pixel(y - r), to_pixel(x + r + 1), to_pixel(y + r + 1)};
}

void draw_ticks(Canvas& canvas, const Dial& dial, const GaugeState& s, int ri,
                const QColor& color) {
  if (s.TickStyle < kLineTicks || s.TickStyle > kHollowSquares) return;
  const std::vector<int> angles =
      tick_angles(s.TickFrequency, static_cast<double>(s.Max) - s.Min, s.Span);
  canvas.set_pen(color, s.TickWidth);
  const double size = s.TickSize;
  if (s.TickStyle == kLineTicks) {
    // Starts as a tick inside the rim, which is also what an unknown position gets.
    int inner = ri - s.TickSize, outer = ri;
    if (s.TickPosition == kOutside) {
      inner = ri;
      outer = ri + s.TickSize;
    } else if (s.TickPosition == kOnRim) {
      // Halves go to even, so an odd size can lose a pixel: size 5 at radius 40 runs from 38
      // (37.5) to 42 (42.5).
      inner = nearest(ri - size / 2);
      outer = nearest(ri + size / 2);
    }
    for (int angle : angles)
      canvas.line(polar_point(dial, inner, angle), polar_point(dial, outer, angle));
    return;
  }
  // From here on the tick is a marker, and `at` is the radius of its middle, half a tick inside or
  // outside the rim, or right on it.
  int at = nearest(ri - size / 2);
  if (s.TickPosition == kOutside) at = nearest(ri + size / 2);
  if (s.TickPosition == kOnRim) at = ri;
  const bool filled = s.TickStyle == kFilledCircles || s.TickStyle == kFilledSquares;
  const bool round = s.TickStyle == kFilledCircles || s.TickStyle == kHollowCircles;
  for (int angle : angles) {
    const QPoint c = polar_point(dial, at, angle);
    // The half added before truncating keeps the marker at its full size: size 5 around 50 gives
    // 48..53, five pixels without the right edge.
    const Box box{
        to_pixel(std::trunc(c.x() - size / 2 + 0.5)), to_pixel(std::trunc(c.y() - size / 2 + 0.5)),
        to_pixel(std::trunc(c.x() + size / 2 + 0.5)), to_pixel(std::trunc(c.y() + size / 2 + 0.5))};
    const std::optional<QColor> fill = filled ? std::optional<QColor>(color) : std::nullopt;
    if (round)
      canvas.ellipse(box, fill);
    else
      canvas.rectangle(box, fill);
  }
}

}  // namespace

void draw_dial(QPainter& painter, const GaugeState& state, const Stops& stops,
               const QPalette& palette) {
  if (state.Radius <= 0) return;
  // A dial far beyond any screen is drawn as one that just is: no overflow.
  GaugeState s = state;
  s.Radius = std::min(s.Radius, kFarPixel);
  s.XCenter = std::clamp(s.XCenter, -kFarPixel, kFarPixel);
  s.YCenter = std::clamp(s.YCenter, -kFarPixel, kFarPixel);
  Canvas canvas(painter);
  const Dial dial{s.OffsetAngle, s.Clockwise, s.XCenter, s.YCenter};
  const QPoint centre(s.XCenter, s.YCenter);
  auto color = [&palette](std::uint32_t stored) { return translate_color(stored, palette); };

  const double a = value_fraction(s);
  const double d = a * s.Span;
  const int end = nearest(d);

  const int w = line_width(s.Radius);
  // Rays end at the middle of the border line, half its width further in, rounded up: 3 takes off
  // 2. A border thicker than the dial leaves 0, not a negative radius.
  const int ri = std::max(0, s.ShowBorder ? s.Radius - (s.BorderWidth + 1) / 2 : s.Radius);
  // This pen outlines the full-circle ellipse below; the later steps set their own.
  if (s.ShowBorder)
    canvas.set_pen(color(s.BorderColor), s.BorderWidth);
  else
    canvas.set_pen(color(s.CircleColor), 1);

  // Compares the stored colours, before the palette resolves them.
  if (s.ShowCircle && s.CircleColor != s.BackColor) {
    if (s.Span == 360) {
      canvas.ellipse(circle_box(s), color(s.CircleColor));
    } else {
      canvas.set_pen(color(s.CircleColor), w);
      // With the sector shown, the background covers just the rest of the dial, from Span down to
      // the needle's angle.
      const int last = s.ShowArc ? end : 0;
      for (int theta = s.Span; theta >= last; --theta)
        canvas.line(centre, polar_point(dial, ri, theta));
    }
  }

  // At the minimum the loop would still draw the ray at angle 0, so that ray needs ShowZeroLine.
  if (s.ShowArc && (shown_value(s) > s.Min || s.ShowZeroLine)) {
    canvas.set_pen(s.Fade ? color_at_fraction(a, stops, s.Tricolor) : stops.start, w);
    for (int theta = 0; theta <= end; ++theta) {
      // Gradient colours each ray by its own place on the dial and so overrides Fade, which gives
      // the whole sector the colour of the value.
      if (s.Gradient)
        canvas.set_pen(color_at_fraction(static_cast<double>(theta) / s.Span, stops, s.Tricolor),
                       w);
      canvas.line(centre, polar_point(dial, ri, theta));
    }
  }

  if (s.ShowBorder) {
    canvas.set_pen(color(s.BorderColor), s.BorderWidth);
    // Canvas::arc runs counter-clockwise, so a clockwise dial passes its end first; swapped, the
    // border would follow the missing part of the circle.
    if (s.Span == 360)
      canvas.ellipse(circle_box(s), std::nullopt);
    else if (s.Clockwise)
      canvas.arc(circle_box(s), polar_point(dial, ri, s.Span), polar_point(dial, ri, 0));
    else
      canvas.arc(circle_box(s), polar_point(dial, ri, 0), polar_point(dial, ri, s.Span));
  }

  if (s.TickStyle != kNoTicks) draw_ticks(canvas, dial, s, ri, color(s.TickColor));

  if (s.ShowNeedle) {
    // Without a sector to show it, the needle itself takes the fade or gradient colour of the
    // value.
    const bool own_color = s.ShowArc || (!s.Fade && !s.Gradient);
    canvas.set_pen(own_color ? color(s.NeedleColor) : color_at_fraction(a, stops, s.Tricolor), w);
    canvas.line(centre, polar_point(dial, ri, end));
  }

  if (s.ShowValue) {
    const QString text = value_text(s);
    const QFontMetrics metrics(s.Font, painter.device());
    const QPoint at(
        to_pixel(double(s.XCenter) + s.TextOffsetX - metrics.horizontalAdvance(text) / 2),
        to_pixel(double(s.YCenter) + s.TextOffsetY - metrics.height() / 2));
    // The shadow goes first so that the text lies over it.
    if (s.TextShadow)
      canvas.text(at + QPoint(s.TextShadowXOffset, s.TextShadowYOffset), text,
                  color(s.TextShadowColor), s.Font);
    canvas.text(at, text, color(s.TextColor), s.Font);
  }
}

}  // namespace pq::gauge

/*
 * Works out the dial's points, colours, sizes and tick angles from the arguments alone, with no
 * state kept between calls. Points pass through to_pixel, which bounds them before the conversion
 * to int. Colours go through color_at_fraction, which picks a pair of stops and leaves the mixing
 * to blend.
 */
#include "widgets/gauge_math.h"

#include <cmath>
#include <cstdint>

namespace pq::gauge {

int nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

QPoint polar_point(const Dial& dial, double r, int theta) {
  // Counter-clockwise dials mirror both the offset and the sine. Offset 90 and theta 30 give 270 +
  // 30 = 300 degrees; its sine, -0.87, changes sign, so the point lies 60 degrees clockwise from
  // the top.
  const std::int64_t base =
      dial.clockwise ? dial.offset_angle : 360 - std::int64_t{dial.offset_angle};
  const double phi = static_cast<double>((base + theta) % 360) * kPi / 180.0;
  const double side = dial.clockwise ? 1.0 : -1.0;
  const double x = std::trunc(dial.x_center + side * std::sin(phi) * r);
  const double y = std::trunc(dial.y_center - std::cos(phi) * r);
  return QPoint(to_pixel(x), to_pixel(y));
}

int to_pixel(double v) {
  if (!(v > -kFarPixel)) return -kFarPixel;  // also NaN
  if (v > kFarPixel) return kFarPixel;
  return static_cast<int>(v);
}

QColor blend(double t, const QColor& c1, const QColor& c2) {
  if (t >= 1) return c1;
  if (t <= 0) return c2;
  auto mix = [t](int a2, int a1) { return nearest((1 - t) * a2 + t * a1); };
  return QColor(mix(c2.red(), c1.red()), mix(c2.green(), c1.green()), mix(c2.blue(), c1.blue()));
}

QColor color_at_fraction(double p, const Stops& stops, bool tricolor) {
  if (!tricolor) return blend(p, stops.end, stops.start);
  // Each half of the range is stretched to 0..1: p = 0.25 is halfway from start to mid, 0.75
  // halfway from mid to end.
  if (p < 0.5) return blend(2 * p, stops.mid, stops.start);
  return blend(2 * p - 1, stops.end, stops.mid);
}

Geometry auto_geometry(QSize client, int border_width, int tick_style, int tick_position,
                       int tick_size) {
  Geometry g;
  g.x_center = client.width() / 2;
  g.y_center = client.height() / 2;
  g.radius = client.width() > client.height() ? g.y_center : g.x_center;
  const int b = static_cast<int>(std::trunc(border_width / 2.0 + 0.5));
  // Only the larger of the half border and the tick's reach beyond the rim is taken off, not their
  // sum.
  if (tick_style != 0 && tick_position == 1 && b < tick_size)
    g.radius -= tick_size;
  else if (tick_style != 0 && tick_position == 2 && tick_size / 2.0 > b)
    g.radius -= nearest(tick_size / 2.0);
  else
    g.radius -= b;
  return g;
}

// One degree at the rim is about radius / 57 pixels, so neighbouring rays overlap and leave no
// gaps. Radius 96 gives 4.
int line_width(int radius) { return radius > 16 ? radius / 48 + 2 : 1; }

std::vector<int> tick_angles(double tick_frequency, double range, int span) {
  std::vector<int> angles;
  if (!(range >= 1) || !(tick_frequency > 0) || span <= 0) return angles;
  const double step = tick_frequency / range * span;
  if (!(step > 0) || !std::isfinite(step)) return angles;
  // On a full circle 360 would put a second tick on top of the one at 0.
  const int limit = span == 360 ? 359 : span;
  if (step < 0.5) {
    // Steps this small reach every whole degree up to the limit.
    for (int a = 0; a <= limit; ++a) angles.push_back(a);
    return angles;
  }
  for (double s = 0; s <= limit; s += step) {
    const int angle = static_cast<int>(std::trunc(s + 0.5));
    // Steps under one degree can round to the same angle twice: with 0.7, both 0.7 and 1.4 become
    // 1.
    if (angles.empty() || angles.back() != angle) angles.push_back(angle);
  }
  return angles;
}

int normalized_offset_angle(int degrees) { return ((degrees % 360) + 360) % 360; }

int normalized_span(int degrees) {
  int span = degrees;
  if (span < 0) span = ((span % 360) + 360) % 360;
  // Shifting by one keeps full turns at 360 instead of 0: 720 gives 360, 405 gives 45.
  if (span > 360) span = (span - 1) % 360 + 1;
  return span < 45 ? 45 : span;
}

}  // namespace pq::gauge

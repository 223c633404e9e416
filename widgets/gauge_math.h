// The needle gauge's arithmetic: dial points, colour blends, the automatic
// geometry, tick angles and the range rules of its settings. Pure functions,
// so the drawing and the setters share one definition of each rule.
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <vector>

namespace pq::gauge {

// The dial's own value of pi: the points it draws are computed with it.
inline constexpr double kPi = 3.14159;

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
int nearest(double x);

// Where the dial sits and which way it turns.
struct Dial {
  int offset_angle = 0;  // degrees clockwise from straight up where the dial starts
  bool clockwise = true;
  int x_center = 0;
  int y_center = 0;
};

// The point at radius `r` and dial angle `theta` (degrees from the start of
// the dial, in the dial's direction), each coordinate truncated.
QPoint polar_point(const Dial& dial, double r, int theta);

// Coordinates beyond this are as good as off any screen: drawing stops there
// rather than overflowing.
inline constexpr int kFarPixel = 1 << 24;
int to_pixel(double v);

// Blend(t, c1, c2): c1 at t >= 1, c2 at t <= 0, each channel mixed between
// and rounded halves to even.
QColor blend(double t, const QColor& c1, const QColor& c2);

// The gradient stops with system colours resolved.
struct Stops {
  QColor start;
  QColor mid;
  QColor end;
};

// The colour at fraction p (0..1) of the dial: start -> mid -> end with
// `tricolor`, start -> end without.
QColor color_at_fraction(double p, const Stops& stops, bool tricolor);

// Centre and radius that fit the dial, its border and its ticks into `client`.
struct Geometry {
  int x_center = 0;
  int y_center = 0;
  int radius = 0;
};
Geometry auto_geometry(QSize client, int border_width, int tick_style, int tick_position,
                       int tick_size);

// Width of the radial lines that paint the dial, the sector and the needle.
int line_width(int radius);

// Tick angles (whole degrees from the start of the dial) for ticks every
// `tick_frequency` of a value range of `range` on a dial of `span` degrees.
// No ticks without a range or without a positive step; a step below half a
// degree puts one tick on every whole degree instead of counting sub-degree
// steps.
std::vector<int> tick_angles(double tick_frequency, double range, int span);

// Setter rules of the angles: OffsetAngle into 0..359; Span into 45..360.
int normalized_offset_angle(int degrees);
int normalized_span(int degrees);

}  // namespace pq::gauge

// The few drawing primitives the needle gauge is built from, with the pixel
// rules of the desktop's line, ellipse, rectangle and arc calls: a one-pixel
// line leaves out its last pixel, wider lines have round ends, a shape's box
// leaves out its right and bottom edge, an arc runs counter-clockwise between
// the rays through two points. Nothing is antialiased, so pixels are exact.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <optional>

namespace pq::gauge {

// A shape's box: right and bottom are just outside the shape.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class Canvas {
 public:
  explicit Canvas(QPainter& painter);

  void set_pen(const QColor& color, int width);
  void line(QPoint from, QPoint to);
  // Outlined with the pen, filled when `fill` is given.
  void ellipse(const Box& box, std::optional<QColor> fill);
  void rectangle(const Box& box, std::optional<QColor> fill);
  // Counter-clockwise along the ellipse in `box` from the ray through `start`
  // to the ray through `end`; the same ray twice draws the whole ellipse.
  void arc(const Box& box, QPoint start, QPoint end);
  // `top_left` is the corner of the text's line box; no background box.
  void text(QPoint top_left, const QString& text, const QColor& color, const QFont& font);

 private:
  QPainter& painter_;
};

}  // namespace pq::gauge

/*
 * Turns boxes, points and angles into QPainter calls, with antialiasing switched off once in the
 * constructor. The pen from set_pen stays on the painter until it is replaced, so a caller picks
 * the pen before it draws. A brush lasts for one shape: ellipse and rectangle put it back to none,
 * so a fill does not leak into what follows.
 */
#include "widgets/gauge_canvas.h"

#include <QFontMetrics>
#include <QRect>
#include <cmath>
#include <numbers>

namespace pq::gauge {

namespace {

// Qt draws a shape over its rectangle plus one pixel: the box minus one.
QRect shape_rect(const Box& b) {
  return QRect(b.left, b.top, b.right - b.left - 1, b.bottom - b.top - 1);
}

double ray_degrees(QPointF centre, QPoint through) {
  // Counter-clockwise from three o'clock, y growing downwards on screen.
  return std::atan2(-(through.y() - centre.y()), through.x() - centre.x()) * 180.0 /
         std::numbers::pi;
}

}  // namespace

Canvas::Canvas(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBrush(Qt::NoBrush);
}

void Canvas::set_pen(const QColor& color, int width) {
  QPen pen(color, width < 1 ? 1 : width);
  pen.setCapStyle(width <= 1 ? Qt::FlatCap : Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter_.setPen(pen);
}

void Canvas::line(QPoint from, QPoint to) {
  if (from == to && painter_.pen().widthF() <= 1) return;  // a one-pixel line of length 0 is empty
  painter_.drawLine(from, to);
}

void Canvas::ellipse(const Box& box, std::optional<QColor> fill) {
  painter_.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
  painter_.drawEllipse(shape_rect(box));
  painter_.setBrush(Qt::NoBrush);
}

void Canvas::rectangle(const Box& box, std::optional<QColor> fill) {
  painter_.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
  painter_.drawRect(shape_rect(box));
  painter_.setBrush(Qt::NoBrush);
}

void Canvas::arc(const Box& box, QPoint start, QPoint end) {
  const QRect r = shape_rect(box);
  const QPointF centre(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0);
  const double from = ray_degrees(centre, start);
  // Both angles lie in -180..180, so adding 720 keeps the dividend positive. From 90 to 0 gives
  // 630, and the remainder 270 is the counter-clockwise way round.
  double span = std::fmod(ray_degrees(centre, end) - from + 720.0, 360.0);
  if (span <= 0) span = 360;
  // drawArc counts in sixteenths of a degree: 90 degrees is 1440.
  painter_.drawArc(r, static_cast<int>(std::lround(from * 16)),
                   static_cast<int>(std::lround(span * 16)));
}

void Canvas::text(QPoint top_left, const QString& text, const QColor& color, const QFont& font) {
  // Saved and restored so that the text's pen does not replace the one from set_pen.
  painter_.save();
  painter_.setFont(font);
  painter_.setPen(color);
  const QFontMetrics metrics(font, painter_.device());
  // drawText places the baseline, so the ascent is added to reach it from the top.
  painter_.drawText(QPoint(top_left.x(), top_left.y() + metrics.ascent()), text);
  painter_.restore();
}

}  // namespace pq::gauge

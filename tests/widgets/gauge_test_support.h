// Helpers of the gauge tests: a shown gauge of a given size, what it shows
// rendered into an image, and colour look-ups around a point.
#pragma once

#include <QImage>
#include <QPoint>
#include <memory>

#include "widgets/bkcprog.h"
#include "widgets/gauge_draw.h"
#include "widgets/system_colors.h"

namespace pq::test {

inline constexpr QRgb kWhite = 0xFFFFFFFF;

// A gauge of `w` x `h` on a white background, shown (so it has its size).
// The dial background is white too, so it is not drawn.
inline std::unique_ptr<bkCProg> shown_gauge(int w = 93, int h = 93) {
  auto g = std::make_unique<bkCProg>();
  g->set_BackColor(ole_color(255, 255, 255));
  g->set_CircleColor(ole_color(255, 255, 255));
  g->resize(w, h);
  g->show();
  return g;
}

// What the gauge shows, over `ground` where it is transparent.
inline QImage shot(bkCProg& g, QRgb ground = kWhite) {
  QImage image(g.size(), QImage::Format_ARGB32);
  image.fill(ground);
  g.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

inline QRgb rgb(const QColor& c) { return c.rgb(); }

inline gauge::Dial dial_of(const bkCProg& g) {
  return {g.OffsetAngle(), g.Clockwise(), g.XCenter(), g.YCenter()};
}

// The point at radius r and dial angle theta of the gauge.
inline QPoint at(const bkCProg& g, double r, int theta) {
  return gauge::polar_point(dial_of(g), r, theta);
}

// Whether `color` appears within `reach` pixels of `p`.
inline bool near(const QImage& image, QPoint p, QRgb color, int reach = 1) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      if (image.rect().contains(q) && image.pixel(q) == color) return true;
    }
  return false;
}

inline int count(const QImage& image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
  return n;
}

}  // namespace pq::test

/*
 * Cuts two opposite corners off a window by making a six-point outline its mask. The outline is
 * taken from the window's size at the time of the call, so a later resize needs another call.
 */
#include "widgets/corner_region.h"

#include <QRegion>
#include <QWidget>

namespace pq {

QPolygon corner_polygon(int outer_width, QSize client) {
  const int w = client.width();
  const int h = client.height();
  QPolygon polygon;
  polygon << QPoint(0, 0) << QPoint(outer_width - 6, 0) << QPoint(w, 6) << QPoint(w, h)
          << QPoint(6, h) << QPoint(0, h - 6);
  return polygon;
}

void set_corner_region(QWidget* window) {
  if (!window) return;
  const QPolygon outline = corner_polygon(window->frameGeometry().width(), window->size());
  window->setMask(QRegion(outline, Qt::OddEvenFill));
  window->update();
}

}  // namespace pq

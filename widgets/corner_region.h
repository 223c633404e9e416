// Window shapes of the small dialogs: a rectangle with its top-right and
// bottom-left corners cut off diagonally.
#pragma once

#include <QPolygon>
#include <QSize>

class QWidget;

namespace pq {

// The six-point outline for a window whose outer width is `outer_width` and
// whose client area is `client`: (0,0), (W-6,0), (w,6), (w,h), (6,h), (0,h-6).
QPolygon corner_polygon(int outer_width, QSize client);

// Clips the window to corner_polygon (alternate fill) and redraws it.
void set_corner_region(QWidget* window);

}  // namespace pq

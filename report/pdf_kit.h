// The drawing kit of the PDF report: an A4 page in millimetres at 300 dpi,
// the report's fonts and colours, text and lines on the page, and the frame
// of a chart with a value axis of round steps. The page's sections draw with it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "quality/harmonic_judgement.h"

namespace pq::report::pdf {

inline constexpr int kDpi = 300;
inline constexpr double kPageWidth = 210, kPageHeight = 297;  // A4, mm
inline constexpr double kLeft = 18, kRight = kPageWidth - 18, kTop = 18, kBottom = kPageHeight - 16;

inline const QColor kInk(30, 30, 30);
inline const QColor kMuted(100, 100, 100);
inline const QColor kRule(150, 150, 150);
inline const QColor kAccent(24, 72, 128);
inline const QColor kShade(236, 241, 247);
inline const QColor kPass(0, 110, 40);
inline const QColor kFail(190, 20, 20);
inline const QColor kBand(214, 238, 214);
inline const QColor kEnvelope(160, 190, 225);
inline const QColor kLimit(200, 30, 30);

QString number(double v, int decimals);
QColor verdict_color(quality::Verdict v);

// Drawing in millimetres on the PDF's device.
class Sheet {
 public:
  explicit Sheet(QPainter& painter) : p(painter) {}
  QPainter& p;

  static double px(double mm) { return mm * kDpi / 25.4; }
  static QRectF rect(double x, double y, double w, double h) {
    return {px(x), px(y), px(w), px(h)};
  }
  static QFont font(double points, bool bold = false);
  void text(double x, double y, double w, double h, const QString& s, double points,
            int flags = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false,
            const QColor& color = kInk);
  void line(double x1, double y1, double x2, double y2, const QColor& color, double width_mm,
            Qt::PenStyle style = Qt::SolidLine);
  void fill(double x, double y, double w, double h, const QColor& color);
};

// A value axis: nice round steps between lo and hi.
struct Axis {
  double lo = 0, hi = 1, step = 1;
};

// Round steps (1, 2, 2.5, 5 x 10^n) from at or below lo to at or above hi.
Axis nice_axis(double lo, double hi, int ticks = 5);
// The decimals an axis label of this step needs.
int decimals_for(double step);

// The frame of a chart: title above, the value axis with its grid on the left.
struct Plot {
  double x, y, w, h;  // the plotting area, mm
  Axis axis;
  double to_y(double v) const { return y + h - (v - axis.lo) / (axis.hi - axis.lo) * h; }
};

Plot draw_frame(Sheet& s, double x, double y, double w, double h, const QString& title,
                const QString& unit, const Axis& axis);
void legend_entry(Sheet& s, double x, double y, const QColor& color, const QString& label,
                  bool as_line = false);

}  // namespace pq::report::pdf

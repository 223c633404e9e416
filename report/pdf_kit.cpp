#include "report/pdf_kit.h"

#include <QPen>
#include <algorithm>
#include <cmath>

namespace pq::report::pdf {

namespace {

// Latin letters and digits from DejaVu Sans, Chinese from Noto Sans CJK: the
// CJK font's digits inside Chinese runs come out as glyph variants that a
// reader of the PDF cannot turn back into text.
const QStringList kFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};

// How far a line too long for its box may be set smaller.
constexpr double kLeastTextScale = 0.6;
constexpr double kPdfWidening = 1.03;

}  // namespace

QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

QColor verdict_color(quality::Verdict v) {
  using quality::Verdict;
  return v == Verdict::kComplies ? kPass : v == Verdict::kExceeds ? kFail : kMuted;
}

QFont Sheet::font(double points, bool bold) {
  QFont f;
  f.setFamilies(kFamilies);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

void Sheet::text(double x, double y, double w, double h, const QString& s, double points, int flags,
                 bool bold, const QColor& color) {
  const QRectF box = rect(x, y, w, h);
  p.setFont(font(points, bold));
  // A line longer than its box (English is longer than the Chinese the
  // layout was drawn for) is set smaller rather than cut off.
  if (!(flags & Qt::TextWordWrap) && !s.contains(u'\n')) {
    // The PDF's glyphs run up to a few per cent wider than the hinted layout.
    const double needed = p.boundingRect(box, flags, s).width() * kPdfWidening;
    if (needed > box.width())
      p.setFont(font(points * std::max(box.width() / needed, kLeastTextScale), bold));
  }
  p.setPen(color);
  p.drawText(box, flags, s);
}

void Sheet::line(double x1, double y1, double x2, double y2, const QColor& color, double width_mm,
                 Qt::PenStyle style) {
  QPen pen(color, px(width_mm));
  pen.setStyle(style);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
}

void Sheet::fill(double x, double y, double w, double h, const QColor& color) {
  p.fillRect(rect(x, y, w, h), color);
}

Axis nice_axis(double lo, double hi, int ticks) {
  if (!(hi > lo)) {
    const double pad = std::max(std::abs(lo) * 0.05, 1.0);
    lo -= pad;
    hi += pad;
  }
  const double raw = (hi - lo) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = m * magnitude;
    if (raw <= step) break;
  }
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

int decimals_for(double step) { return step >= 1 ? 0 : step >= 0.1 ? 1 : 2; }

Plot draw_frame(Sheet& s, double x, double y, double w, double h, const QString& title,
                const QString& unit, const Axis& axis) {
  s.text(x, y, w, 6, title, 10.5, Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  Plot plot{x + 14, y + 11, w - 16, h - 19, axis};
  s.fill(plot.x, plot.y, plot.w, plot.h, QColor(252, 252, 252));
  const int d = decimals_for(axis.step);
  for (double v = axis.lo; v <= axis.hi + axis.step / 2; v += axis.step) {
    const double yy = plot.to_y(v);
    s.line(plot.x, yy, plot.x + plot.w, yy, QColor(225, 225, 225), 0.15);
    s.text(x, yy - 2, 12.5, 4, number(v, d), 7, Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
  }
  s.text(x, plot.y - 4.5, 12.5, 4, unit, 7, Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
  s.line(plot.x, plot.y, plot.x, plot.y + plot.h, kRule, 0.25);
  s.line(plot.x, plot.y + plot.h, plot.x + plot.w, plot.y + plot.h, kRule, 0.25);
  return plot;
}

void legend_entry(Sheet& s, double x, double y, const QColor& color, const QString& label,
                  bool as_line) {
  if (as_line)
    s.line(x, y + 2, x + 5, y + 2, color, 0.5);
  else
    s.fill(x, y + 0.8, 5, 2.4, color);
  s.text(x + 6, y, 40, 4, label, 7, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
}

}  // namespace pq::report::pdf

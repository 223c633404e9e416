#include "platform/chart/point_label_ticker.h"

#include <algorithm>
#include <cmath>

namespace pq {

int PointLabelTicker::fitting_tick_count() const {
  const QFontMetrics metrics(axis_->tickLabelFont());
  int widest = metrics.horizontalAdvance(QStringLiteral("00000"));
  // Labels of one chart are alike (times, record numbers): a few stand for all.
  const int points = count();
  for (int i : {0, points / 2, points - 1})
    if (i >= 0 && i < points) widest = std::max(widest, metrics.horizontalAdvance(label(i)));
  const int room = axis_->axisRect() ? axis_->axisRect()->width() : 400;
  return std::max(1, room / (widest + metrics.averageCharWidth() * 3));
}

double PointLabelTicker::getTickStep(const QCPRange& range) {
  // Whole points only, as many as fit: 1, 2 or 5 times a power of ten, unless
  // so few fit that rounding up would leave a single tick.
  const int fitting = fitting_tick_count();
  const double raw = range.size() / fitting;
  if (raw <= 1) return 1;
  if (fitting < 4) return std::ceil(raw);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double nice : {1.0, 2.0, 5.0, 10.0})
    if (nice * magnitude >= raw) return std::max(1.0, nice * magnitude);
  return std::max(1.0, 10 * magnitude);
}

int PointLabelTicker::getSubTickCount(double) { return 0; }

QString PointLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  const long long point = std::llround(tick);
  if (point >= 1 && point <= count()) {
    QString text = label(static_cast<int>(point - 1));
    if (!text.isEmpty()) return text;
  }
  return QString::number(point);
}

QVector<double> PointLabelTicker::createTickVector(double tick_step, const QCPRange& range) {
  QVector<double> ticks;
  const double last_point = std::max<double>(1, count());
  const double first = std::max(1.0, std::ceil(range.lower / tick_step) * tick_step);
  const double last = std::min(last_point, std::floor(range.upper));
  for (double tick = first; tick <= last && ticks.size() < 1000; tick += tick_step)
    ticks.append(tick);
  return ticks;
}

}  // namespace pq

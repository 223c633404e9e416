#include "platform/chart/point_label_ticker.h"

#include <algorithm>
#include <cmath>

namespace pq {

double PointLabelTicker::getTickStep(const QCPRange& range) {
  // Whole points only: a readable step of the base class, rounded up.
  return std::max(1.0, std::ceil(QCPAxisTicker::getTickStep(range)));
}

int PointLabelTicker::getSubTickCount(double) { return 0; }

QString PointLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  const long long point = std::llround(tick);
  if (point >= 1 && point <= labels_.size() && !labels_.at(point - 1).isEmpty())
    return labels_.at(point - 1);
  return QString::number(point);
}

QVector<double> PointLabelTicker::createTickVector(double tick_step, const QCPRange& range) {
  QVector<double> ticks;
  const double last_point = std::max<double>(1, labels_.size());
  const double first = std::max(1.0, std::ceil(range.lower / tick_step) * tick_step);
  const double last = std::min(last_point, std::floor(range.upper));
  for (double tick = first; tick <= last && ticks.size() < 1000; tick += tick_step)
    ticks.append(tick);
  return ticks;
}

}  // namespace pq

#include "platform/chart/time_ticker.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace pq {

namespace {

constexpr double kDay = 86400;

// Steps a reader counts in, shortest first.
constexpr std::array kSteps{0.001,   0.002,   0.005, 0.01,     0.02,    0.05,   0.1,    0.2,
                            0.5,     1.0,     2.0,   5.0,      10.0,    15.0,   30.0,   60.0,
                            120.0,   300.0,   600.0, 900.0,    1800.0,  3600.0, 7200.0, 10800.0,
                            21600.0, 43200.0, kDay,  2 * kDay, 7 * kDay};

QString format_for(double step_s) {
  if (step_s >= kDay) return QStringLiteral("MM-dd");
  if (step_s >= 3600) return QStringLiteral("MM-dd HH:mm");
  if (step_s >= 60) return QStringLiteral("HH:mm");
  if (step_s >= 1) return QStringLiteral("HH:mm:ss");
  return QStringLiteral("HH:mm:ss.zzz");
}

}  // namespace

double time_tick_step(double span_s, int fitting) {
  const double raw = span_s / std::max(1, fitting);
  for (double step : kSteps)
    if (step >= raw) return step;
  // Longer than weeks fit: whole weeks.
  return std::ceil(raw / (7 * kDay)) * 7 * kDay;
}

QString time_tick_label(double key_s, double step_s, int utc_offset_s) {
  const auto ms = static_cast<qint64>(std::llround(key_s * 1000));
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, utc_offset_s)
      .toString(format_for(step_s));
}

double TimeTicker::fitting_step(double span_s) const {
  // The shortest step whose labels, each as wide as it needs, fit side by side.
  const QFontMetrics metrics(axis_->tickLabelFont());
  const int room = axis_->axisRect() ? axis_->axisRect()->width() : 400;
  const int gap = metrics.averageCharWidth() * 3;
  for (double step = time_tick_step(span_s, std::max(1, room / 8));;
       step = time_tick_step(step * 1.000001, 1)) {
    const int width = metrics.horizontalAdvance(time_tick_label(0, step, 0)) + gap;
    if (span_s / step * width <= room || span_s / step <= 2) return step;
  }
}

double TimeTicker::getTickStep(const QCPRange& range) {
  last_step_ = fitting_step(range.size());
  return last_step_;
}

int TimeTicker::getSubTickCount(double) { return 0; }

QString TimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return time_tick_label(tick, last_step_, offset_s_);
}

QVector<double> TimeTicker::createTickVector(double tick_step, const QCPRange& range) {
  QVector<double> ticks;
  // Whole steps of local time: shift by the offset, round, shift back. Below
  // a second in whole milliseconds, so that sums of steps stay exact.
  const double first = std::ceil((range.lower + offset_s_) / tick_step) * tick_step - offset_s_;
  for (int i = 0; ticks.size() < 1000; ++i) {
    const double tick = std::round((first + i * tick_step) * 1000) / 1000;
    if (tick > range.upper) break;
    if (tick >= range.lower) ticks.append(tick);
  }
  return ticks;
}

}  // namespace pq

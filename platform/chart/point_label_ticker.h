// Ticks of the point axis: points sit at x = 1, 2, ..., each tick carries its
// point's label. Only as many ticks as fit are drawn (every k-th point), and
// only their labels are asked for, so a chart of a week of points neither
// lays out nor copies a label per point.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <functional>

namespace pq {

class PointLabelTicker : public QCPAxisTicker {
 public:
  // The axis the ticks stand on: its width and font decide how many fit.
  explicit PointLabelTicker(QCPAxis* axis) : axis_(axis) {}

  // The number of points and the label of point 0, 1, ...; an empty label
  // shows the point's x (1, 2, ...).
  void set_labels(std::function<int()> count, std::function<QString(int)> label) {
    count_ = std::move(count);
    label_ = std::move(label);
  }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tick_step) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar format_char,
                       int precision) override;
  QVector<double> createTickVector(double tick_step, const QCPRange& range) override;

 private:
  int fitting_tick_count() const;

  QCPAxis* axis_;
  int count() const { return count_ ? count_() : 0; }
  QString label(int point) const { return label_ ? label_(point) : QString(); }

  std::function<int()> count_;
  std::function<QString(int)> label_;
};

}  // namespace pq

// Ticks of the point axis: points sit at x = 1, 2, ..., each tick carries its
// point's label. Only as many ticks as fit are drawn (every k-th point), so a
// chart of 65536 points does not lay out 65536 texts.
#pragma once

#include <qcustomplot.h>

#include <QStringList>

namespace pq {

class PointLabelTicker : public QCPAxisTicker {
 public:
  // The axis the ticks stand on: its width and font decide how many fit.
  explicit PointLabelTicker(QCPAxis* axis) : axis_(axis) {}

  // Labels of points 0, 1, ...; an empty label shows the point's x (1, 2, ...).
  void set_labels(const QStringList& labels) { labels_ = labels; }
  const QStringList& labels() const { return labels_; }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tick_step) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar format_char,
                       int precision) override;
  QVector<double> createTickVector(double tick_step, const QCPRange& range) override;

 private:
  int fitting_tick_count() const;

  QCPAxis* axis_;
  QStringList labels_;
};

}  // namespace pq

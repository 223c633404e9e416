// Ticks of a time axis whose keys are seconds since the epoch (UTC, with
// milliseconds as fractions): steps that fit the span shown, from a week
// down to a millisecond, placed on whole steps of local time (a day's ticks
// at local midnight) and labelled in a fixed UTC offset (the run's own), with
// as much of the date and time as the step needs.
#pragma once

#include <qcustomplot.h>

#include <QString>

namespace pq {

// The tick step (in seconds) for a span of `span_s` seconds with room for
// `fitting` ticks: the smallest of the calendar's steps (1, 2, 5 ... ms;
// 1, 2, 5, 10, 15, 30 s; the same in minutes; 1, 2, 3, 6, 12 h; 1, 2, 7 days)
// that keeps the ticks within the room.
double time_tick_step(double span_s, int fitting);
// The label of a tick at `key_s` for ticks `step_s` apart, in UTC offset
// `utc_offset_s`: "MM-dd" for days, "MM-dd HH:mm" for hours, "HH:mm" for
// minutes, "HH:mm:ss" for seconds, "HH:mm:ss.zzz" below.
QString time_tick_label(double key_s, double step_s, int utc_offset_s);

class TimeTicker : public QCPAxisTicker {
 public:
  explicit TimeTicker(QCPAxis* axis) : axis_(axis) {}
  void set_utc_offset(int seconds) { offset_s_ = seconds; }
  int utc_offset() const { return offset_s_; }
  // The step the last ticks were made with.
  double last_step() const { return last_step_; }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tick_step) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar format_char,
                       int precision) override;
  QVector<double> createTickVector(double tick_step, const QCPRange& range) override;

 private:
  double fitting_step(double span_s) const;
  QCPAxis* axis_;
  int offset_s_ = 0;
  double last_step_ = 1;
};

}  // namespace pq

// The voltage over the run: each column's lowest to highest value, the mean
// line and the limit band.
#include <QCoreApplication>
#include <QPainterPath>
#include <algorithm>

#include "report/pdf_sections.h"
#include "report/report_time.h"

namespace pq::report::pdf {

using quality::PollReport;

// Goes through the buckets twice: first for the range of the value axis, then to draw, since to_y
// needs the finished axis. Empty buckets are skipped both times, as their min and max hold no
// measurement.
void voltage_trend(Sheet& s, const ReportInput& in, const PollReport& r, double y, double h) {
  double lo = 0, hi = 0;
  bool first = true;
  for (const auto& b : r.voltage_trend) {
    if (b.count == 0) continue;
    lo = first ? b.min : std::min(lo, b.min);
    hi = first ? b.max : std::max(hi, b.max);
    first = false;
  }
  // No bucket had a value, so the axis starts from the nominal voltage.
  if (first) lo = hi = r.options.nominal_v;
  // The limits widen the range even when the values stay far inside them, so the band is in view.
  // Values from 218 to 226 with a band of 198 to 242 give a pad of 2.64 and a range of 195.36 to
  // 244.64 before rounding.
  if (r.band_low_v) lo = std::min(lo, *r.band_low_v);
  if (r.band_high_v) hi = std::max(hi, *r.band_high_v);
  const double pad = (hi - lo) * 0.06;
  const Plot plot =
      draw_frame(s, kLeft, y, kRight - kLeft, h,
                 QCoreApplication::translate(
                     "pq::report", "电压趋势（各相电压，每列为该时段的最小～最大值与平均值）"),
                 QStringLiteral("V"), nice_axis(lo - pad, hi + pad));
  // The clip keeps the drawing inside the plotting area. It must be restored before the time
  // labels, which lie below that area.
  s.p.save();
  s.p.setClipRect(Sheet::rect(plot.x, plot.y, plot.w, plot.h));
  // Drawn before the columns and the mean line, which would otherwise be hidden beneath the band.
  if (r.band_low_v && r.band_high_v) {
    s.fill(plot.x, plot.to_y(*r.band_high_v), plot.w,
           plot.to_y(*r.band_low_v) - plot.to_y(*r.band_high_v), kBand);
    s.line(plot.x, plot.to_y(*r.band_high_v), plot.x + plot.w, plot.to_y(*r.band_high_v), kLimit,
           0.3, Qt::DashLine);
    s.line(plot.x, plot.to_y(*r.band_low_v), plot.x + plot.w, plot.to_y(*r.band_low_v), kLimit, 0.3,
           Qt::DashLine);
  }
  s.line(plot.x, plot.to_y(r.options.nominal_v), plot.x + plot.w, plot.to_y(r.options.nominal_v),
         kMuted, 0.2, Qt::DotLine);
  // The time axis runs from the first poll to the last; each bucket covers
  // its stretch of it.
  const double t0 = static_cast<double>(r.first_ms);
  // At least 1 ms after t0, so that to_x does not divide by zero when the run has a single poll.
  const double t1 = std::max(static_cast<double>(r.last_ms), t0 + 1);
  const auto to_x = [&](double t) {
    return plot.x + std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) * plot.w;
  };
  QPainterPath mean;
  bool pen_down = false;
  for (const auto& b : r.voltage_trend) {
    if (b.count == 0) {
      pen_down = false;  // a gap stays a gap
      continue;
    }
    const double start = static_cast<double>(b.start_ms);
    const double x0 = to_x(start);
    // A bucket reaching past the last poll is cut at the right edge by to_x. The minimum of 0.1 mm
    // keeps narrow columns visible in a long run.
    const double x1 = std::max(to_x(start + static_cast<double>(r.trend_bucket_ms)), x0 + 0.1);
    const double top = plot.to_y(b.max), bottom = plot.to_y(b.min);
    // Equal minimum and maximum would give a column without height, so it gets at least 0.15 mm.
    s.fill(x0, top, x1 - x0, std::max(bottom - top, 0.15), kEnvelope);
    // The path goes to the painter directly, not through Sheet, so its points are converted to
    // device pixels here.
    const QPointF point(Sheet::px((x0 + x1) / 2),
                        Sheet::px(plot.to_y(b.sum / static_cast<double>(b.count))));
    if (pen_down)
      mean.lineTo(point);
    else
      mean.moveTo(point);
    pen_down = true;
  }
  s.p.setPen(QPen(kAccent, Sheet::px(0.3)));
  s.p.setBrush(Qt::NoBrush);
  s.p.drawPath(mean);
  s.p.restore();
  // The run's first poll, its middle and its last poll.
  if (r.polls > 0) {
    // Each label box is 40 mm wide and placed to suit its alignment: starting at the left edge,
    // centred on the middle, ending at the right edge. The outer labels thus stay within the
    // plot's width.
    for (int k = 0; k <= 2; ++k) {
      const double x = plot.x + plot.w * k / 2.0;
      const int align = k == 0 ? Qt::AlignLeft : k == 1 ? Qt::AlignHCenter : Qt::AlignRight;
      const double left = k == 0 ? x : k == 1 ? x - 20 : x - 40;
      const auto t = static_cast<std::int64_t>(t0 + (t1 - t0) * k / 2);
      s.text(left, plot.y + plot.h + 0.5, 40, 4,
             run_time(in.title, t).toString(QStringLiteral("MM-dd HH:mm")), 7, align | Qt::AlignTop,
             false, kMuted);
    }
  }
  double lx = plot.x + 2;
  const double ly = y + h - 3.5;
  legend_entry(s, lx, ly, kEnvelope, QCoreApplication::translate("pq::report", "最小～最大"));
  lx += 26;
  legend_entry(s, lx, ly, kAccent, QCoreApplication::translate("pq::report", "平均"), true);
  lx += 18;
  if (r.band_low_v)
    legend_entry(s, lx, ly, kBand,
                 QCoreApplication::translate("pq::report", "限值带 %1").arg(r.voltage.limit_text));
}

}  // namespace pq::report::pdf

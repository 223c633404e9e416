// The distribution of the voltage deviation, bins beyond the limit marked.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "report/pdf_sections.h"

namespace pq::report::pdf {

using quality::PollReport;

// Draws the share of values in each 0.5 % bin. The limits are taken as symmetric, from the upper
// one alone; without an upper limit there are no limit lines and no bin is marked.
void deviation_histogram(Sheet& s, const PollReport& r, double y, double h) {
  // The deviation's range, widened to show the limits, in 0.5 % bins.
  double lo = r.voltage.count ? r.voltage.min : -1, hi = r.voltage.count ? r.voltage.max : 1;
  std::optional<double> band;
  // The limit in volts as a percentage of nominal: 242 V on 220 V gives 10, which widens the range
  // to at least -11 to 11.
  if (r.band_high_v) band = (*r.band_high_v / r.options.nominal_v - 1) * 100;
  if (band) {
    lo = std::min(lo, -*band - 1);
    hi = std::max(hi, *band + 1);
  }
  constexpr double kBin = 0.5;
  lo = std::floor(lo / kBin) * kBin;
  hi = std::ceil(hi / kBin) * kBin;
  if (hi - lo < 2) hi = lo + 2;
  // Both ends are multiples of 0.5 by now, so -11 to 11 gives exactly 44 bins.
  const int bins = static_cast<int>(std::lround((hi - lo) / kBin));
  const std::vector<std::int64_t> counts = r.voltage_deviation.rebinned(lo, hi, bins);
  // Starting at 1, like the total below, avoids a division by zero and an axis without height when
  // there are no values.
  std::int64_t most = 1;
  for (auto c : counts) most = std::max(most, c);
  const double total = std::max<double>(1.0, static_cast<double>(r.voltage_deviation.count()));
  const Plot plot = draw_frame(
      s, kLeft, y, kRight - kLeft, h,
      QCoreApplication::translate("pq::report", "电压偏差分布（每格 0.5%，纵轴为值的占比）"),
      QStringLiteral("%"), nice_axis(0, static_cast<double>(most) / total * 100));
  const auto to_x = [&](double v) { return plot.x + (v - lo) / (hi - lo) * plot.w; };
  for (int i = 0; i < bins; ++i) {
    if (counts[i] == 0) continue;
    const double share = static_cast<double>(counts[i]) / total * 100;
    const double x0 = to_x(lo + i * kBin), x1 = to_x(lo + (i + 1) * kBin);
    // The bin's midpoint decides its colour: with a limit of 7, the bin from 7.0 to 7.5 has 7.25
    // and is marked.
    const double v = lo + (i + 0.5) * kBin;
    const bool outside = band && std::abs(v) > *band;
    s.fill(x0 + 0.15, plot.to_y(share), x1 - x0 - 0.3, plot.y + plot.h - plot.to_y(share),
           outside ? QColor(230, 120, 110) : kEnvelope);
  }
  if (band) {
    for (double edge : {-*band, *band})
      s.line(to_x(edge), plot.y, to_x(edge), plot.y + plot.h, kLimit, 0.35, Qt::DashLine);
  }
  // Wider ranges get sparser labels: -11 to 11 spans 22, so they stand at -10, -5, 0, 5 and 10.
  const double step = (hi - lo) > 20 ? 5 : (hi - lo) > 8 ? 2 : 1;
  for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9; v += step)
    s.text(to_x(v) - 8, plot.y + plot.h + 0.5, 16, 4, number(v, 0) + QStringLiteral("%"), 7,
           Qt::AlignHCenter | Qt::AlignTop, false, kMuted);
}

}  // namespace pq::report::pdf

// The acquisition's voltage harmonics against the set's limits, with the
// verdict line.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "quality/harmonic_judgement.h"
#include "quality/judgement_text.h"
#include "report/pdf_sections.h"

namespace pq::report::pdf {

using quality::PollReport;
using quality::Verdict;

// The caller must make sure that in.harmonics holds a snapshot, as it is dereferenced unchecked.
// The limits come from the options of the poll report, and the judgement made from them supplies
// the bars, their colours and the closing line.
void harmonic_chart(Sheet& s, const ReportInput& in, const PollReport& r, double y, double h) {
  const HarmonicSnapshot& snap = *in.harmonics;
  const quality::HarmonicLimits limits = quality::harmonic_limits_for(r.options);
  const quality::HarmonicJudgement j = quality::judge_harmonics(limits, snap.voltage, snap.thd_u);
  double top = 1;
  for (std::size_t k = 1; k < snap.voltage.size(); ++k)
    if (std::isfinite(snap.voltage[k])) top = std::max(top, snap.voltage[k]);
  // The limits count towards the axis height too, so their red lines fit even when the measured
  // values are far lower.
  for (int order = 2; order <= quality::kHighestOrder; ++order)
    if (const auto l = limits.limit(order)) top = std::max(top, *l);
  const Plot plot = draw_frame(
      s, kLeft, y, kRight - kLeft, h,
      QCoreApplication::translate("pq::report", "电压谐波 2～50次（%1 召测，红线为 %2 限值）")
          .arg(snap.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), limits.title),
      QStringLiteral("%"), nice_axis(0, top * 1.1));
  // Orders 2 to 50 make 49 slots; order 5, for example, starts three slots from the left.
  const double slot = plot.w / 49.0;
  for (const quality::JudgedValue& v : j.orders) {
    const double x = plot.x + (v.order - 2) * slot;
    // A missing or zero value gets no bar, but its limit line and label are still drawn.
    if (std::isfinite(v.measured) && v.measured > 0)
      s.fill(x + slot * 0.2, plot.to_y(v.measured), slot * 0.6,
             plot.y + plot.h - plot.to_y(v.measured),
             v.verdict == Verdict::kExceeds ? QColor(230, 120, 110) : QColor(225, 185, 40));
    if (v.limit)
      s.line(x + slot * 0.05, plot.to_y(*v.limit), x + slot * 0.95, plot.to_y(*v.limit), kLimit,
             0.4);
    // Labels every fourth order, 2, 6, 10 and so on up to 50, to keep the numbers apart.
    if (v.order % 4 == 2 || v.order == 50)
      s.text(x - 3, plot.y + plot.h + 0.5, slot + 6, 4, QString::number(v.order), 7,
             Qt::AlignHCenter | Qt::AlignTop, false, kMuted);
  }
  s.text(kLeft, y + h - 3.5, kRight - kLeft, 5, quality::judgement_line(limits, j), 8.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, j.complies ? kPass : kFail);
}

}  // namespace pq::report::pdf

// The pages of the assessment: the weekly verdict of 10-minute values under
// the chosen set (and the whole run under the others), the 10-minute trend
// with its flagged intervals; the harmonic orders, the slow events and what
// the polls cannot assess.
#include <QCoreApplication>
#include <QDateTime>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "report/assessment_tables.h"
#include "report/pdf_sections.h"
#include "report/report_time.h"

namespace pq::report::pdf {

using quality::AssessedQuantity;
using quality::RunAssessment;

namespace {

// A table column. The widths of both full-width tables below add up to 174, while the head bar and
// the row shading run from kLeft to kRight, so a change to one column has to be balanced in
// another.
struct Column {
  QString title;
  double width;
};

// The UTC offset for the times in the tables: the one recorded with the run or, without it, the
// present offset of the machine that makes the report.
int offset_of(const ReportInput& in) {
  return in.title.utc_offset_s.value_or(QDateTime::currentDateTime().offsetFromUtc());
}

// Draws the coloured head bar and returns the y just below it, where the first table_row goes.
double table_head(Sheet& s, const std::vector<Column>& columns, double y, double h) {
  s.fill(kLeft, y, kRight - kLeft, h, kAccent);
  double x = kLeft;
  for (const Column& c : columns) {
    s.text(x + 1, y, c.width - 2, h, c.title, 7.5, Qt::AlignCenter, true, Qt::white);
    x += c.width;
  }
  return y + h;
}

// One row; the last cell is a verdict, coloured.
double table_row(Sheet& s, const std::vector<Column>& columns, const QStringList& cells, double y,
                 double h, bool shade, std::optional<quality::Verdict> verdict = std::nullopt) {
  if (shade) s.fill(kLeft, y, kRight - kLeft, h, kShade);
  double x = kLeft;
  // Stops at the shorter of the two lists, so a row with fewer cells than columns leaves the rest
  // blank.
  for (int c = 0; c < cells.size() && c < static_cast<int>(columns.size()); ++c) {
    // Without a verdict the last cell is drawn like the others, which is how the event table uses
    // this.
    const bool last = c + 1 == cells.size() && verdict;
    s.text(x + 1, y, columns[static_cast<std::size_t>(c)].width - 2, h, cells[c], 7,
           last ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, last,
           last ? verdict_color(*verdict) : kInk);
    x += columns[static_cast<std::size_t>(c)].width;
  }
  return y + h;
}

// Separates the quantities that get a row of their own from the harmonic orders, which
// assessment_page condenses into one line and events_page lists singly.
bool main_quantity(const AssessedQuantity& q) {
  return q.source != AssessedQuantity::Source::kHarmonic;
}

// The harmonic orders of a period in one line: how many are judged and the worst.
QString harmonics_summary(const quality::SetVerdict& set, const quality::PeriodVerdict& p) {
  int judged = 0, over = 0;
  for (const auto& v : p.rows) {
    // An order without values (n is 0) is left out of both counts, so a period whose orders have
    // no values reads as having no harmonic acquisition.
    if (main_quantity(set.quantities[v.quantity]) || v.n == 0) continue;
    ++judged;
    if (v.verdict == quality::Verdict::kExceeds) ++over;
  }
  if (judged == 0) return QCoreApplication::translate("pq::report", "无谐波采集");
  // With 49 orders judged and 2 of them exceeding, the text reports 2 out of 49.
  return over == 0 ? QCoreApplication::translate("pq::report", "%1 个次数均合格").arg(judged)
                   : QCoreApplication::translate("pq::report", "%1 个次数中 %2 个不合格")
                         .arg(judged)
                         .arg(over);
}

// Draws the 10-minute voltages as a line over grey bars for the flagged intervals. A first pass
// over the intervals finds the axis range and a second one draws, with the time axis running from
// the start of the first interval to the end of the last.
void flagged_trend(Sheet& s, const ReportInput& in, const RunAssessment& a, double y, double h) {
  // The range starts at the ±10 % band so that both limit lines fit, and values outside widen it.
  // For 220 V it starts as 198 to 242; a value of 250 makes it 198 to 250, and the 5 % pad of 2.6
  // then asks for 195.4 to 252.6.
  double lo = in.options.nominal_v * 0.9, hi = in.options.nominal_v * 1.1;
  for (const auto& v : a.intervals) {
    // A NaN has no place on the axis and must not enter the minimum and maximum.
    if (!std::isfinite(v.voltage[0])) continue;
    lo = std::min(lo, v.voltage[0]);
    hi = std::max(hi, v.voltage[0]);
  }
  const double pad = (hi - lo) * 0.05;
  const Plot plot =
      draw_frame(s, kLeft, y, kRight - kLeft, h,
                 QCoreApplication::translate(
                     "pq::report", "10分钟电压值（均方根；灰色竖条为标记的时段，不计入统计）"),
                 QStringLiteral("V"), nice_axis(lo - pad, hi + pad));
  // The empty frame stays on the page; front() and back() below need at least one interval.
  if (a.intervals.empty()) return;
  const double t0 = static_cast<double>(a.intervals.front().start_ms);
  // Keeps t1 above t0, since to_x divides by their difference.
  const double t1 =
      std::max(static_cast<double>(a.intervals.back().start_ms + quality::kTenMinutesMs), t0 + 1);
  const auto to_x = [&](double t) { return plot.x + (t - t0) / (t1 - t0) * plot.w; };
  // The clip must be undone by the restore() below, or the time labels under the plot would be cut
  // away.
  s.p.save();
  s.p.setClipRect(Sheet::rect(plot.x, plot.y, plot.w, plot.h));
  const double band_lo = in.options.nominal_v * 0.9, band_hi = in.options.nominal_v * 1.1;
  s.line(plot.x, plot.to_y(band_hi), plot.x + plot.w, plot.to_y(band_hi), kLimit, 0.3,
         Qt::DashLine);
  s.line(plot.x, plot.to_y(band_lo), plot.x + plot.w, plot.to_y(band_lo), kLimit, 0.3,
         Qt::DashLine);
  QPainterPath path;
  // True while the path has a point that the next value may be joined to.
  bool down = false;
  std::int64_t previous = 0;
  for (const auto& v : a.intervals) {
    const double x0 = to_x(static_cast<double>(v.start_ms));
    const double x1 = to_x(static_cast<double>(v.start_ms + quality::kTenMinutesMs));
    // The minimum width of 0.2 keeps a flagged interval visible when a long run squeezes ten
    // minutes into almost nothing.
    if (v.flagged()) s.fill(x0, plot.y, std::max(x1 - x0, 0.2), plot.h, QColor(215, 215, 215));
    const double u = v.voltage[0];
    // The line is broken at a missing value and at a jump in time, so no voltage is suggested
    // where none was measured. After intervals starting at 0 and 600000 ms, one starting at
    // 1800000 ms opens a new stretch because 1200000 was expected.
    if (!std::isfinite(u) || (down && v.start_ms != previous + quality::kTenMinutesMs))
      down = false;
    if (!std::isfinite(u)) continue;
    // The value stands for the whole ten minutes, so its point sits in the middle of the interval.
    const QPointF point(Sheet::px((x0 + x1) / 2), Sheet::px(plot.to_y(u)));
    down ? path.lineTo(point) : path.moveTo(point);
    down = true;
    previous = v.start_ms;
  }
  s.p.setPen(QPen(kAccent, Sheet::px(0.3)));
  s.p.setBrush(Qt::NoBrush);
  // The path is drawn after the loop, which puts the voltage line on top of the grey bars.
  s.p.drawPath(path);
  s.p.restore();
  for (int k = 0; k <= 2; ++k) {
    const double x = plot.x + plot.w * k / 2.0;
    const int align = k == 0 ? Qt::AlignLeft : k == 1 ? Qt::AlignHCenter : Qt::AlignRight;
    // The label box is 40 wide and is shifted to suit its alignment: it begins at the left edge,
    // is centred on the middle, and ends at the right edge, so the outer labels stay within the
    // plot's width.
    const double left = k == 0 ? x : k == 1 ? x - 20 : x - 40;
    const auto t = static_cast<std::int64_t>(t0 + (t1 - t0) * k / 2);
    s.text(left, plot.y + plot.h + 0.5, 40, 4,
           run_time(in.title, t).toString(QStringLiteral("MM-dd HH:mm")), 7, align | Qt::AlignTop,
           false, kMuted);
  }
}

}  // namespace

// Fills the page from top to bottom with y as the running position: title, notes, one table per
// limit set, then the trend in what is left. The first set is the chosen basis and is shown by
// period; the others serve as comparison with their whole-run rows.
void assessment_page(Sheet& s, const ReportInput& in, const RunAssessment& a) {
  const int off = offset_of(in);
  double y = kTop;
  s.text(kLeft, y, kRight - kLeft, 9,
         QCoreApplication::translate("pq::report", "按周评估（10分钟值）"), 15,
         Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  y += 11;
  std::int64_t flagged = 0;
  for (const auto& v : a.intervals) flagged += v.flagged() ? 1 : 0;
  const QStringList notes = {
      quality::ten_minute_label(),
      QCoreApplication::translate(
          "pq::report",
          "10分钟值 %1 个，其中标记 %2 个（不完整时段、轮询失败、间断或轮询不足）；轮询间隔约 %3")
          .arg(a.intervals.size())
          .arg(flagged)
          .arg(span_text(a.poll_interval_ms)),
      quality::frequency_basis_zh(a.dense_frequency),
      QCoreApplication::translate(
          "pq::report",
          "N：未标记的值个数；N1：超出限值带的个数；N2：超出全部值须满足之限值带的个数；"
          "合格：N1/N 不超过允许比例且 N2 为 0"),
  };
  // The box is sized from the number of notes, at 5 per line plus 2: four notes make it 22 high.
  // The loop below must advance by the same 5.
  s.fill(kLeft, y, kRight - kLeft, 5.0 * notes.size() + 2, QColor(255, 248, 225));
  for (const QString& n : notes) {
    s.text(kLeft + 2, y + 1, kRight - kLeft - 4, 5, n, 7, Qt::AlignLeft | Qt::AlignVCenter, false,
           QColor(120, 80, 0));
    y += 5;
  }
  y += 5;
  const std::vector<Column> columns = {{QCoreApplication::translate("pq::report", "时段"), 22},
                                       {QCoreApplication::translate("pq::report", "指标"), 29},
                                       {QCoreApplication::translate("pq::report", "限值"), 61},
                                       {QStringLiteral("N"), 12},
                                       {QStringLiteral("N1"), 10},
                                       {QStringLiteral("N2"), 10},
                                       {QCoreApplication::translate("pq::report", "95%值"), 17},
                                       {QCoreApplication::translate("pq::report", "结论"), 13}};
  for (std::size_t k = 0; k < a.sets.size(); ++k) {
    const quality::SetVerdict& set = a.sets[k];
    s.text(kLeft, y, kRight - kLeft, 6,
           (k == 0 ? QCoreApplication::translate("pq::report", "依据 %1")
                   : QCoreApplication::translate("pq::report", "对照 %1（全程）"))
               .arg(quality::shown_basis(set.set->report)),
           9.5, Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
    y += 6.5;
    y = table_head(s, columns, y, 5.5);
    // Counts periods, not rows, so the rows of one period share a shade and neighbouring periods
    // alternate.
    int index = 0;
    for (const quality::PeriodVerdict& p : set.periods) {
      if (k > 0 && !p.whole_run) continue;
      // Tested before a period starts, so a period once begun is drawn with its rows together.
      if (y > kBottom - 90) break;  // the trend needs its room
      for (const quality::QuantityVerdict& v : p.rows) {
        const AssessedQuantity& q = set.quantities[v.quantity];
        if (!main_quantity(q)) continue;
        // Frequency gets three decimals because its deviations are small; two are enough for the
        // other quantities.
        const int d = q.unit == QLatin1String("Hz") ? 3 : 2;
        y = table_row(s, columns,
                      {period_text(p, off), q.name, q.limit, QString::number(v.n),
                       QString::number(v.n1), v.n2 ? QString::number(*v.n2) : QStringLiteral("—"),
                       v.n > 0 ? pdf::number(v.p95, d) + q.unit : QStringLiteral("—"),
                       quality::verdict_text_zh(v.verdict)},
                      y, 5.2, index % 2 == 1, v.verdict);
      }
      // Closes the period with one line for its harmonics. The N column holds the number of
      // flagged intervals here, and the verdict is that of the period, p.complies(), not one
      // worked out from the harmonics text.
      y = table_row(s, columns,
                    {QString(), QCoreApplication::translate("pq::report", "谐波（逐次）"),
                     harmonics_summary(set, p),
                     QCoreApplication::translate("pq::report", "标记 %1").arg(p.flagged), QString(),
                     QString(), QString(),
                     p.complies() ? QCoreApplication::translate("pq::report", "合格")
                                  : QCoreApplication::translate("pq::report", "不合格")},
                    y, 5.2, index % 2 == 1,
                    p.complies() ? quality::Verdict::kComplies : quality::Verdict::kExceeds);
      ++index;
    }
    y += 4;
  }
  // The trend takes the space left above the bottom margin, up to a height of 90.
  flagged_trend(s, in, a, y, std::min(90.0, kBottom - y - 4));
}

// Needs at least one set, with at least one period in the first, since front() and back() are
// taken unchecked. The last period of that set is the one presented as the whole run.
void events_page(Sheet& s, const ReportInput& in, const RunAssessment& a) {
  const int off = offset_of(in);
  double y = kTop;
  const quality::SetVerdict& set = a.sets.front();
  const quality::PeriodVerdict& run = set.periods.back();
  s.text(kLeft, y, kRight - kLeft, 7,
         QCoreApplication::translate("pq::report", "各次谐波电压含有率（全程10分钟值，%1）")
             .arg(quality::shown_basis(set.set->report)),
         10.5, Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  y += 8;
  std::vector<const quality::QuantityVerdict*> orders;
  // The pointers refer to rows inside the assessment, which outlives this function, so nothing is
  // copied.
  for (const auto& v : run.rows)
    if (!main_quantity(set.quantities[v.quantity])) orders.push_back(&v);
  if (a.acquisitions == 0 || orders.empty()) {
    s.text(kLeft, y, kRight - kLeft, 6,
           QCoreApplication::translate(
               "pq::report", "本次巡检没有读取谐波表（巡检的“谐波间隔”选项），各次谐波不作判定。"),
           8.5, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += 9;
  } else {
    // Two halves side by side: order, limit, N, N1, 95 %, verdict.
    const double half = (kRight - kLeft) / 2;
    // These add up to 85 and have to fit the head bar of one half, which is half - 2 wide.
    const double widths[] = {10, 28, 11, 9, 13, 14};
    const char* titles[] = {QT_TRANSLATE_NOOP("pq::report", "次数"),
                            QT_TRANSLATE_NOOP("pq::report", "限值"),
                            "N",
                            "N1",
                            QT_TRANSLATE_NOOP("pq::report", "95%值"),
                            QT_TRANSLATE_NOOP("pq::report", "结论")};
    // Rounded up so that an odd count puts the extra order on the left: 49 orders give 25 and 24.
    // The list is not empty here, so the divisions by this number below are valid.
    const std::size_t per_column = (orders.size() + 1) / 2;
    for (int side = 0; side < 2; ++side) {
      double x = kLeft + side * half;
      s.fill(x, y, half - 2, 5, kAccent);
      for (int c = 0; c < 6; ++c) {
        // The titles were merely marked for translation in the array; the lookup happens here, and
        // a text without a translation, such as "N", comes back as it is.
        s.text(x + 0.5, y, widths[c] - 1, 5, QCoreApplication::translate("pq::report", titles[c]),
               7, Qt::AlignCenter, true, Qt::white);
        x += widths[c];
      }
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const auto& v = *orders[i];
      const AssessedQuantity& q = set.quantities[v.quantity];
      // With 25 per column, index 30 lands in the right half at row 5, which is 5 + 5 × 4.6 = 28
      // below y.
      const double row_y = y + 5 + static_cast<double>(i % per_column) * 4.6;
      double x = kLeft + static_cast<double>(i / per_column) * half;
      const QString cells[] = {QString::number(q.order),
                               q.limit,
                               QString::number(v.n),
                               QString::number(v.n1),
                               v.n > 0 ? pdf::number(v.p95, 2) : QStringLiteral("—"),
                               quality::verdict_text_zh(v.verdict)};
      for (int c = 0; c < 6; ++c) {
        s.text(x + 0.5, row_y, widths[c] - 1, 4.6, cells[c], 6.5,
               c == 5 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, c == 5,
               c == 5 ? verdict_color(v.verdict) : kInk);
        x += widths[c];
      }
    }
    y += 5 + static_cast<double>(per_column) * 4.6 + 6;
  }
  s.text(kLeft, y, kRight - kLeft, 7,
         QCoreApplication::translate("pq::report", "慢速事件（轮询值）"), 10.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  y += 7;
  s.text(kLeft, y, kRight - kLeft, 5,
         QCoreApplication::translate(
             "pq::report",
             "电压低于标称值5%（中断）、低于90%（欠电压）、高于110%（过电压）或频率越限，"
             "且持续至少两次相继的轮询；轮询失败（线路中断）不算供电中断。"),
         7, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
  y += 6;
  const std::vector<Column> columns = {{QCoreApplication::translate("pq::report", "类型"), 20},
                                       {QCoreApplication::translate("pq::report", "开始"), 34},
                                       {QCoreApplication::translate("pq::report", "结束"), 34},
                                       {QCoreApplication::translate("pq::report", "持续"), 24},
                                       {QCoreApplication::translate("pq::report", "极值"), 20},
                                       {QCoreApplication::translate("pq::report", "轮询数"), 14},
                                       {QCoreApplication::translate("pq::report", "说明"), 28}};
  const std::vector<QStringList> rows = event_rows(a, off);
  if (rows.empty()) {
    s.text(kLeft, y, kRight - kLeft, 6, QCoreApplication::translate("pq::report", "无事件。"), 8.5,
           Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += 8;
  } else {
    y = table_head(s, columns, y, 5.5);
    std::size_t shown = 0;
    for (const QStringList& r : rows) {
      // Stops early to leave space for the note on omitted events and the list of quantities not
      // assessed, which follow on the same page.
      if (y > kBottom - 40) break;
      y = table_row(s, columns, r, y, 5, shown % 2 == 1);
      ++shown;
    }
    if (shown < rows.size())
      s.text(kLeft, y, kRight - kLeft, 5,
             QCoreApplication::translate("pq::report", "另有 %1 个事件未列出，见事件导出。")
                 .arg(rows.size() - shown),
             7, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += 7;
  }
  s.text(kLeft, y, kRight - kLeft, 6, QCoreApplication::translate("pq::report", "未能评估的指标"),
         9.5, Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  y += 6;
  for (const QString& line : quality::not_assessed_zh()) {
    s.text(kLeft + 2, y, kRight - kLeft - 2, 5, QStringLiteral("· ") + line, 7.5,
           Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += 5;
  }
}

}  // namespace pq::report::pdf

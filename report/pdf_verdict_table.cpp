// The statistics and their verdicts, one row per quantity, and the conclusion.
#include <QCoreApplication>

#include "report/pdf_sections.h"

namespace pq::report::pdf {

using quality::PollReport;
using quality::QuantityStatistics;

// Takes 61.6 mm whatever the values are: 7 for the heading, 7 for the header row, three rows of
// 11.2, a gap of 3 and 11 for the conclusion. Quantities without values keep their row, so the
// returned height depends only on y.
double verdict_table(Sheet& s, const PollReport& r, double y) {
  s.text(kLeft, y, 100, 6, QCoreApplication::translate("pq::report", "统计与判定"), 10.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  y += 7;
  // The titles stay untranslated here and are translated when the header is drawn. The widths add
  // up to 174 mm, exactly kRight - kLeft, so widening one column means narrowing another.
  struct Column {
    const char* title;
    double width;
  };
  // The limit's column holds "±10%（95%的值）" whole.
  const Column columns[] = {{QT_TRANSLATE_NOOP("pq::report", "指标"), 36},
                            {QT_TRANSLATE_NOOP("pq::report", "限值"), 37},
                            {QT_TRANSLATE_NOOP("pq::report", "值个数"), 13},
                            {QT_TRANSLATE_NOOP("pq::report", "最小"), 14},
                            {QT_TRANSLATE_NOOP("pq::report", "最大"), 14},
                            {QT_TRANSLATE_NOOP("pq::report", "平均"), 14},
                            {QT_TRANSLATE_NOOP("pq::report", "95%值"), 14},
                            {QT_TRANSLATE_NOOP("pq::report", "限值内"), 16},
                            {QT_TRANSLATE_NOOP("pq::report", "结论"), 16}};
  // The height of the header and of a row's cells; a whole row is 1.6 times this, 11.2 mm, to
  // leave space for the note beneath the cells.
  const double row_h = 7;
  s.fill(kLeft, y, kRight - kLeft, row_h, kAccent);
  double x = kLeft;
  for (const Column& c : columns) {
    s.text(x + 1.5, y, c.width - 3, row_h, QCoreApplication::translate("pq::report", c.title), 8.5,
           Qt::AlignCenter, true, Qt::white);
    x += c.width;
  }
  y += row_h;
  int index = 0;
  for (const QuantityStatistics* q : {&r.voltage, &r.frequency, &r.thd}) {
    // Shades every second row, which is the frequency's here. The fill comes before the texts
    // because later drawing covers earlier.
    if (index++ % 2 == 1) s.fill(kLeft, y, kRight - kLeft, row_h * 1.6, kShade);
    const int d = q->unit == QLatin1String("Hz") ? 3 : 2;
    // With no values the minimum, maximum, mean and 95% value show a dash, so that a zero is not
    // taken for a measurement. The share within the limit is optional by itself and tested
    // separately.
    const bool values = q->count > 0;
    const QString cells[] = {
        QCoreApplication::translate("pq::report", "%1（%2）").arg(q->name, q->unit),
        q->limit_text,
        QString::number(q->count),
        values ? number(q->min, d) : QStringLiteral("—"),
        values ? number(q->max, d) : QStringLiteral("—"),
        values ? number(q->mean, d) : QStringLiteral("—"),
        values ? number(q->p95, d) : QStringLiteral("—"),
        q->share_within ? number(*q->share_within * 100, 2) + QStringLiteral("%")
                        : QStringLiteral("—"),
        quality::verdict_text_zh(q->verdict),
    };
    x = kLeft;
    // The index runs over cells and columns together, so both need nine entries in the same order;
    // the verdict must stay last, at 8.
    for (int c = 0; c < 9; ++c) {
      const bool verdict = c == 8;
      const int align =
          c == 0 || c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
      // Numbers are right-aligned so that their decimals line up down the column. The verdict
      // alone is centred, bold and coloured.
      s.text(x + 1.5, y, columns[c].width - 3, row_h, cells[c],
             c == 0   ? 8
             : c == 1 ? 7.5
                      : 8.5,
             verdict ? Qt::AlignCenter : align, verdict,
             verdict ? verdict_color(q->verdict) : kInk);
      x += columns[c].width;
    }
    // Under each row: where its limit comes from, and what is missing.
    QString note = q->limit_source.isEmpty()
                       ? QCoreApplication::translate("pq::report", "所选标准中无此项限值")
                       : QCoreApplication::translate("pq::report", "依据 %1").arg(q->limit_source);
    // Added only when part of the values may lie outside the limit: 0.95 prints as 95%, while 1.0
    // adds nothing.
    if (q->share_required < 1.0)
      note += QCoreApplication::translate("pq::report", "，要求 %1% 的值在限值内")
                  .arg(number(q->share_required * 100, 0));
    if (q->missing > 0)
      note += QCoreApplication::translate("pq::report", "；%1 个值未读到").arg(q->missing);
    // The note starts 5.95 mm into the row and is 4.9 high, ending at 10.85 of the row's 11.2 mm,
    // clear of the next row.
    s.text(kLeft + 1.5, y + row_h * 0.85, kRight - kLeft - 3, row_h * 0.7, note, 6.5,
           Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += row_h * 1.6;
  }
  s.line(kLeft, y, kRight, y, kRule, 0.3);
  y += 3;
  // Tested ahead of r.complies, so a run without any value gets neither a pass nor a fail. A value
  // in one quantity is enough for a conclusion.
  const bool any = r.voltage.count + r.frequency.count + r.thd.count > 0;
  const QString overall =
      !any ? QCoreApplication::translate("pq::report", "结论：无数据，不作判定")
      : r.complies
          ? QCoreApplication::translate("pq::report", "结论：所统计的轮询值均满足所选标准的限值")
          : QCoreApplication::translate("pq::report", "结论：有指标超出所选标准的限值（见上表）");
  s.text(kLeft, y, kRight - kLeft, 7, overall, 11, Qt::AlignLeft | Qt::AlignVCenter, true,
         !any         ? kMuted
         : r.complies ? kPass
                      : kFail);
  // The 7 mm line of the conclusion plus a 4 mm gap.
  return y + 11;
}

}  // namespace pq::report::pdf

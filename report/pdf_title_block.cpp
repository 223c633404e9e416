// The head and foot of the pages: title, what the run is, the standards, the
// honest label of polled values; the page number below.
#include <QCoreApplication>
#include <cmath>

#include "report/pdf_sections.h"
#include "report/report_time.h"

namespace pq::report::pdf {

using quality::PollReport;

namespace {

// Dereferences o.standards, so the options must carry a set of standards. A whole nominal voltage
// prints without decimals and any other with one: 220 gives "220", 57.7 gives "57.7".
QString standards_text(const quality::PollStatisticsOptions& o) {
  const QString set = quality::shown_basis(o.standards->report);
  return QCoreApplication::translate("pq::report", "%1，标称相电压 %2 V，标称频率 %3 Hz")
      .arg(set, number(o.nominal_v, o.nominal_v == std::round(o.nominal_v) ? 0 : 1),
           number(o.nominal_hz, 0));
}

}  // namespace

// The first character decides: a letter means the text already names its program and is returned
// unchanged, while "0.1" gets the name put before it.
QString program_text(const QString& version) {
  // Runs keep the program with its version ("pqdesk 0.1", "pqlink 0.1").
  if (!version.isEmpty() && version.front().isLetter()) return version;
  // Trimming removes the space that an empty version would leave after the name.
  return QStringLiteral("pqdesk %1").arg(version).trimmed();
}

// Blank text and a lone "-" both count as no identity. The title block and the footer both go
// through here, so they show the same words.
QString instrument_text(const QString& identity) {
  const QString t = identity.trimmed();
  return t.isEmpty() || t == QLatin1String("-")
             ? QCoreApplication::translate("pq::report", "未读取")
             : t;
}

// Moves y down as it draws and returns the height for the next section. The block is 65 mm high:
// 13 and 3 around the rule, six rows of 5.5, a gap of 2, then 14 for the label. A further row
// therefore takes 5.5 mm from the voltage trend, which fills the rest of the page.
double title_block(Sheet& s, const ReportInput& in, const PollReport& r, double y) {
  s.text(kLeft, y, kRight - kLeft, 11,
         QCoreApplication::translate("pq::report", "电能质量统计报告"), 20,
         Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  // Uses the title's own rectangle, aligned right and to the bottom, so both share one line.
  s.text(kLeft, y, kRight - kLeft, 11,
         QCoreApplication::translate("pq::report", "生成于 %1")
             .arg(in.title.generated.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
         8, Qt::AlignRight | Qt::AlignBottom, false, kMuted);
  y += 13;
  s.line(kLeft, y, kRight, y, kAccent, 0.6);
  y += 3;
  // The poll times are used only when there is a poll. The duration is last minus first, so a
  // single poll gives "0秒".
  const QString span =
      r.polls > 0 ? QCoreApplication::translate("pq::report", "%1 至 %2（%3）")
                        .arg(run_time_text(in.title, r.first_ms),
                             run_time_text(in.title, r.last_ms), span_text(r.last_ms - r.first_ms))
                  : QCoreApplication::translate("pq::report", "无轮询数据");
  // Each arg() call fills the lowest placeholders still open: the two counts take %1 and %2, and
  // the final call fills %3 and %4 together.
  const QString gaps =
      r.gaps == 0
          ? QCoreApplication::translate("pq::report", "%1 次轮询，无间断").arg(r.polls)
          : QCoreApplication::translate("pq::report", "%1 次轮询，间断 %2 处，共 %3，最长 %4")
                .arg(r.polls)
                .arg(r.gaps)
                .arg(span_text(r.gap_total_ms), span_text(r.longest_gap_ms));
  const std::pair<QString, QString> rows[] = {
      {QCoreApplication::translate("pq::report", "仪表"), instrument_text(in.title.instrument)},
      {QCoreApplication::translate("pq::report", "通讯"),
       QCoreApplication::translate("pq::report", "%1，地址 %2")
           .arg(in.title.connection)
           .arg(in.title.address)},
      {QCoreApplication::translate("pq::report", "统计时段"), span},
      {QCoreApplication::translate("pq::report", "数据"), gaps},
      {QCoreApplication::translate("pq::report", "依据"), standards_text(r.options)},
      {QCoreApplication::translate("pq::report", "程序"), program_text(in.title.program_version)},
  };
  for (const auto& [label, value] : rows) {
    s.text(kLeft, y, 22, 5.5, label, 9, Qt::AlignLeft | Qt::AlignVCenter, true, kMuted);
    s.text(kLeft + 22, y, kRight - kLeft - 22, 5.5, value, 9);
    y += 5.5;
  }
  y += 2;
  // The honest label: what these numbers are and what they are not.
  s.fill(kLeft, y, kRight - kLeft, 11, QColor(255, 248, 225));
  // The two lines start 0 and 5 mm into the box and are 5.5 mm high, so they end at 10.5 mm,
  // inside its 11 mm.
  s.text(kLeft + 3, y, kRight - kLeft - 6, 5.5, quality::polled_values_label(), 8.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, QColor(120, 80, 0));
  s.text(
      kLeft + 3, y + 5, kRight - kLeft - 6, 5.5,
      QCoreApplication::translate("pq::report",
                                  "标准的判定基于无间断的3秒/10分钟聚合值；本报告的结论仅供参考，"
                                  "不能代替符合IEC 61000-4-30的测量。"),
      7.5, Qt::AlignLeft | Qt::AlignVCenter, false, QColor(120, 80, 0));
  // The 11 mm box plus a 3 mm gap.
  return y + 14;
}

// Draws below kBottom, in the strip the sections leave free: the rule at 281 mm and the text from
// 282 to 287 on a 297 mm page. It reads no y from the sections, so it can be drawn at any point
// while its page is current.
void footer(Sheet& s, const ReportInput& in, int page, int pages) {
  s.line(kLeft, kBottom, kRight, kBottom, kRule, 0.2);
  s.text(kLeft, kBottom + 1, 120, 5,
         QCoreApplication::translate("pq::report", "%1 · 电能质量统计报告")
             .arg(instrument_text(in.title.instrument)),
         7, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
  s.text(kRight - 40, kBottom + 1, 40, 5,
         QCoreApplication::translate("pq::report", "第 %1 页 共 %2 页").arg(page).arg(pages), 7,
         Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
}

}  // namespace pq::report::pdf

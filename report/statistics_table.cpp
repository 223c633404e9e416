/*
 * Builds the verdict table once as text rows and reuses those rows for the workbook's text
 * columns, while the workbook's numbers come straight from the statistics. Both go through the
 * quantities in one fixed order, so row i of the text and quantity i always belong together.
 */
#include "report/statistics_table.h"

#include <QCoreApplication>
#include <QDateTime>

#include "report/assessment_tables.h"
#include "report/report_time.h"

namespace pq::report {

namespace {

// Valid for i from 0 to 2 only. The pointer leads into r, so it must not outlive the report.
const quality::QuantityStatistics* quantities(const quality::PollReport& r, int i) {
  const quality::QuantityStatistics* q[] = {&r.voltage, &r.frequency, &r.thd};
  return q[i];
}

// Also picks the workbook's number format, so text and workbook show equal precision.
int decimals(const quality::QuantityStatistics& q) { return q.unit == QLatin1String("Hz") ? 3 : 2; }

// The share is a fraction: 0.9876 becomes "98.8%".
QString share_text(const quality::QuantityStatistics& q) {
  return q.share_within && q.count > 0 ? QString::number(*q.share_within * 100, 'f', 1) + u'%'
                                       : QStringLiteral("-");
}

}  // namespace

QStringList statistics_headings() {
  return {QCoreApplication::translate("pq::report", "指标"),
          QCoreApplication::translate("pq::report", "单位"),
          QCoreApplication::translate("pq::report", "限值"),
          QCoreApplication::translate("pq::report", "值个数"),
          QCoreApplication::translate("pq::report", "最小"),
          QCoreApplication::translate("pq::report", "最大"),
          QCoreApplication::translate("pq::report", "平均"),
          QCoreApplication::translate("pq::report", "95%值"),
          QCoreApplication::translate("pq::report", "限值内"),
          QCoreApplication::translate("pq::report", "结论")};
}

std::vector<QStringList> statistics_rows(const quality::PollReport& r) {
  std::vector<QStringList> rows;
  for (int i = 0; i < 3; ++i) {
    const quality::QuantityStatistics& q = *quantities(r, i);
    const int d = decimals(q);
    // Without values the statistics' numbers mean nothing, so a dash stands in for them.
    auto num = [&](double v) {
      return q.count > 0 ? QString::number(v, 'f', d) : QStringLiteral("-");
    };
    // Ten cells in the order of statistics_headings(). The workbook picks cells by index, so a
    // moved column must be changed in all three places.
    rows.push_back({q.name, q.unit, q.limit_text.isEmpty() ? QStringLiteral("-") : q.limit_text,
                    QString::number(q.count), num(q.min), num(q.max), num(q.mean), num(q.p95),
                    share_text(q), quality::verdict_text_zh(q.verdict)});
  }
  return rows;
}

// Times use the offset passed in, not the one in a ReportTitle. The duration is last minus first,
// gaps included.
QString coverage_line(const quality::PollReport& r, int utc_offset_s) {
  if (r.polls == 0) return QCoreApplication::translate("pq::report", "没有轮询值");
  auto at = [&](std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, utc_offset_s)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  QString line = QCoreApplication::translate("pq::report", "轮询 %1 次，%2 至 %3（%4）")
                     .arg(r.polls)
                     .arg(at(r.first_ms), at(r.last_ms), duration_words(r.last_ms - r.first_ms));
  line += r.gaps == 0 ? QCoreApplication::translate("pq::report", "，无间断")
                      : QCoreApplication::translate("pq::report", "，间断 %1 处共 %2")
                            .arg(r.gaps)
                            .arg(duration_words(r.gap_total_ms));
  return line;
}

// Rows and columns count from 1: title, label and coverage in rows 1 to 3, row 4 empty, headings
// in row 5 and the quantities in rows 6 to 8.
Workbook statistics_workbook(const quality::PollReport& r, const ReportTitle& title,
                             int utc_offset_s) {
  Workbook book;
  const int s = 1;
  book.set_sheet_name(s, QCoreApplication::translate("pq::report", "电能质量统计"));
  book.set_text(s, 1, 1, QCoreApplication::translate("pq::report", "电能质量统计"));
  book.set_text(s, 1, 2, title.instrument);
  book.set_text(s, 2, 1, quality::polled_values_label());
  book.set_text(s, 3, 1, coverage_line(r, utc_offset_s));
  const QStringList headings = statistics_headings();
  constexpr int kHeaderRow = 5;
  for (int c = 0; c < headings.size(); ++c) book.set_text(s, kHeaderRow, c + 1, headings[c]);
  const std::vector<QStringList> rows = statistics_rows(r);
  for (int i = 0; i < 3; ++i) {
    const quality::QuantityStatistics& q = *quantities(r, i);
    const int row = kHeaderRow + 1 + i;
    const QString format = decimals(q) == 3 ? QStringLiteral("0.000") : QStringLiteral("0.00");
    // Only the name, unit, limit and verdict are taken as text, into columns 1, 2, 3 and 10.
    // Columns 4 to 9 get real numbers, so a spreadsheet can calculate with them.
    for (int c : {0, 1, 2, 9}) book.set_text(s, row, c + 1, rows[static_cast<std::size_t>(i)][c]);
    book.set_number(s, row, 4, static_cast<double>(q.count));
    // A quantity without values keeps its count of 0 and leaves columns 5 to 9 empty; a dash there
    // would be text in a column of numbers.
    if (q.count > 0) {
      const double values[] = {q.min, q.max, q.mean, q.p95};
      for (int k = 0; k < 4; ++k) {
        book.set_number(s, row, 5 + k, values[k]);
        book.set_format(s, row, 5 + k, format);
      }
      if (q.share_within) {
        // Stored as the fraction, because the percent format multiplies by 100 for display: 0.987
        // shows as 98.7%.
        book.set_number(s, row, 9, *q.share_within);
        book.set_format(s, row, 9, QStringLiteral("0.0%"));
      }
    }
  }
  return book;
}

}  // namespace pq::report

/*
 * Turns a finished run assessment into tables of text and into workbooks: one row per 10-minute
 * interval, per slow event, and per quantity of each verdict period. Headings and rows are built
 * by separate functions and matched by position alone, so a column added to one must be added to
 * the other at the same place. The event workbook takes its text cells from the event rows but its
 * numbers from the assessment itself. Times are shown at the UTC offset the caller passes.
 */
#include "report/assessment_tables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cmath>

#include "quality/statistics_text.h"
#include "report/report_time.h"

namespace pq::report {

namespace {

// Highest harmonic order given a column. The headings and the interval rows both loop up to it, so
// they stay the same width: 9 fixed columns and orders 2 to 25 make 33.
constexpr int kLastExportedOrder = 25;

// Text tables show "-" for NaN or infinity, where the workbooks leave the cell empty.
QString num(double v, int decimals) {
  return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-");
}

// Skips a value that is not finite before touching the cell, so a numeric column never receives
// NaN or a placeholder text.
void put_number(Workbook& book, int row, int col, double v, const QString& format) {
  if (!std::isfinite(v)) return;
  book.set_number(1, row, col, v);
  book.set_format(1, row, col, format);
}

}  // namespace

// Uses the given offset instead of the computer's own time zone, so the same run reads alike on
// every machine.
QString local_time_text(std::int64_t ms, int utc_offset_s) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, utc_offset_s)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Milliseconds are cut off, not rounded. Each larger unit joins once the whole duration reaches
// it, and the remainders keep the parts from overlapping: 90061 s gives 1 day, 1 hour (25 % 24), 1
// minute (1501 % 60) and 1 second.
QString duration_words(std::int64_t ms) {
  const std::int64_t s = ms / 1000;
  QString t;
  if (s >= 86400)
    add_span_part(t, QCoreApplication::translate("pq::report", "%1天").arg(s / 86400));
  if (s >= 3600)
    add_span_part(t, QCoreApplication::translate("pq::report", "%1时").arg(s / 3600 % 24));
  if (s >= 60) add_span_part(t, QCoreApplication::translate("pq::report", "%1分").arg(s / 60 % 60));
  add_span_part(t, QCoreApplication::translate("pq::report", "%1秒").arg(s % 60));
  return t;
}

QStringList interval_headings() {
  QStringList h = {QCoreApplication::translate("pq::report", "开始"),
                   QCoreApplication::translate("pq::report", "轮询数"),
                   QCoreApplication::translate("pq::report", "失败数"),
                   QCoreApplication::translate("pq::report", "覆盖率"),
                   QCoreApplication::translate("pq::report", "标记"),
                   QCoreApplication::translate("pq::report", "电压(V)"),
                   QCoreApplication::translate("pq::report", "频率(Hz)"),
                   QStringLiteral("THDu(%)"),
                   QCoreApplication::translate("pq::report", "谐波采集数")};
  // Starts at 2, which puts order 2 in column 10, right after the nine fixed headings.
  for (int order = 2; order <= kLastExportedOrder; ++order)
    h << QCoreApplication::translate("pq::report", "%1次(%)").arg(order);
  return h;
}

Workbook intervals_workbook(const quality::RunAssessment& a, int utc_offset_s) {
  Workbook book;
  book.set_sheet_name(1, QCoreApplication::translate("pq::report", "10分钟值"));
  const QStringList headings = interval_headings();
  for (int c = 0; c < headings.size(); ++c) book.set_text(1, 1, c + 1, headings[c]);
  int row = 2;
  for (const quality::TenMinuteValue& v : a.intervals) {
    book.set_text(1, row, 1, local_time_text(v.start_ms, utc_offset_s));
    book.set_number(1, row, 2, v.polls);
    book.set_number(1, row, 3, v.failed);
    // The value is stored as it is; the percent format scales it for display, 0.985 showing as
    // 98.5%.
    put_number(book, row, 4, v.coverage, QStringLiteral("0.0%"));
    book.set_text(1, row, 5, quality::flags_text_zh(v.flags));
    // Takes the first element of the voltage array; the others are not exported.
    put_number(book, row, 6, v.voltage[0], QStringLiteral("0.000"));
    put_number(book, row, 7, v.frequency, QStringLiteral("0.0000"));
    put_number(book, row, 8, v.thd, QStringLiteral("0.000"));
    book.set_number(1, row, 9, v.acquisitions);
    // Order n is read from index n - 1 and written to column 8 + n: order 2 from index 1 to column
    // 10, order 25 from index 24 to column 33. An interval with fewer harmonics leaves its
    // remaining cells empty.
    for (int order = 2; order <= kLastExportedOrder; ++order)
      if (static_cast<int>(v.harmonics.size()) >= order)
        put_number(book, row, 8 + order, v.harmonics[static_cast<std::size_t>(order - 1)],
                   QStringLiteral("0.000"));
    ++row;
  }
  return book;
}

QStringList event_headings() {
  return {QCoreApplication::translate("pq::report", "类型"),
          QCoreApplication::translate("pq::report", "开始"),
          QCoreApplication::translate("pq::report", "结束"),
          QCoreApplication::translate("pq::report", "持续"),
          QCoreApplication::translate("pq::report", "极值"),
          QCoreApplication::translate("pq::report", "轮询数"),
          QCoreApplication::translate("pq::report", "说明")};
}

// Gives exactly one row per event, in the order of a.events; events_workbook pairs the two by
// index and depends on this.
std::vector<QStringList> event_rows(const quality::RunAssessment& a, int utc_offset_s) {
  std::vector<QStringList> rows;
  for (const quality::SlowEvent& e : a.events) {
    // Frequency extremes get three decimals and Hz; every other kind is written as volts with two.
    const bool hz = e.kind == quality::EventKind::kFrequency;
    rows.push_back(
        {quality::event_kind_zh(e.kind), local_time_text(e.start_ms, utc_offset_s),
         local_time_text(e.end_ms, utc_offset_s), duration_words(e.duration_ms()),
         num(e.extreme, hz ? 3 : 2) + (hz ? QStringLiteral(" Hz") : QStringLiteral(" V")),
         QString::number(e.polls),
         e.cut_short ? QCoreApplication::translate("pq::report", "结束于轮询失败或记录结束")
                     : QString()});
  }
  return rows;
}

Workbook events_workbook(const quality::RunAssessment& a, int utc_offset_s) {
  Workbook book;
  book.set_sheet_name(1, QCoreApplication::translate("pq::report", "事件"));
  const QStringList headings = event_headings();
  for (int c = 0; c < headings.size(); ++c) book.set_text(1, 1, c + 1, headings[c]);
  int row = 2;
  const std::vector<QStringList> rows = event_rows(a, utc_offset_s);
  for (std::size_t i = 0; i < rows.size(); ++i, ++row) {
    const quality::SlowEvent& e = a.events[i];
    // Indexes 4 and 5, the extreme and the poll count, are left out here because they are written
    // below as real numbers, the extreme without its unit.
    for (int c : {0, 1, 2, 3, 6}) book.set_text(1, row, c + 1, rows[i][c]);
    put_number(book, row, 5, e.extreme,
               e.kind == quality::EventKind::kFrequency ? QStringLiteral("0.000")
                                                        : QStringLiteral("0.00"));
    book.set_number(1, row, 6, e.polls);
  }
  return book;
}

QStringList verdict_headings() {
  return {QCoreApplication::translate("pq::report", "时段"),
          QCoreApplication::translate("pq::report", "指标"),
          QCoreApplication::translate("pq::report", "限值"),
          QStringLiteral("N"),
          QStringLiteral("N1"),
          QStringLiteral("N2"),
          QCoreApplication::translate("pq::report", "95%值"),
          QCoreApplication::translate("pq::report", "结论")};
}

// The end time is exclusive, so 1 ms is taken off before the day is read: a week ending at 03-08
// 00:00 closes on 03-07. Of "yyyy-MM-dd", mid(5, 5) keeps "MM-dd".
QString period_text(const quality::PeriodVerdict& p, int utc_offset_s) {
  if (p.whole_run) return QCoreApplication::translate("pq::report", "全程");
  // A week: its first and last day.
  return QCoreApplication::translate("pq::report", "%1～%2")
      .arg(local_time_text(p.start_ms, utc_offset_s).mid(5, 5),
           local_time_text(p.end_ms - 1, utc_offset_s).mid(5, 5));
}

std::vector<QStringList> verdict_rows(const quality::SetVerdict& s, int utc_offset_s) {
  std::vector<QStringList> rows;
  for (const quality::PeriodVerdict& p : s.periods) {
    for (const quality::QuantityVerdict& v : p.rows) {
      // A verdict refers to its quantity by index into the same set, so periods and quantities
      // must come from one SetVerdict; the index is not checked here.
      const quality::AssessedQuantity& q = s.quantities[v.quantity];
      const int d = q.unit == QLatin1String("Hz") ? 3 : 2;
      // N2 is optional and shows "-" when absent. With N at 0 there is no 95% value to show, so
      // the cell gets a bare "-" without a unit.
      rows.push_back({period_text(p, utc_offset_s), q.name, q.limit, QString::number(v.n),
                      QString::number(v.n1), v.n2 ? QString::number(*v.n2) : QStringLiteral("-"),
                      v.n > 0 ? num(v.p95, d) + q.unit : QStringLiteral("-"),
                      quality::verdict_text_zh(v.verdict)});
    }
  }
  return rows;
}

}  // namespace pq::report

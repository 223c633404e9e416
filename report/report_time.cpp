/*
 * Turns a run's millisecond times into dates and its durations into words, dropping fractions of a
 * second.
 */
#include "report/report_time.h"

#include <QCoreApplication>

namespace pq::report {

QDateTime run_time(const ReportTitle& title, std::int64_t ms) {
  return title.utc_offset_s
             ? QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, *title.utc_offset_s)
             : QDateTime::fromMSecsSinceEpoch(ms);
}

QString run_time_text(const ReportTitle& title, std::int64_t ms) {
  return run_time(title, ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void add_span_part(QString& text, const QString& part) {
  // The translation of "%1%2" decides whether a space separates the parts.
  text = text.isEmpty()
             ? part
             : QCoreApplication::translate("pq::report", "%1%2", "a span's parts").arg(text, part);
}

QString span_text(std::int64_t ms) {
  // Each remainder passes to the next smaller unit: 93784500 ms is 93784 s, which gives 1 day, 2
  // hours, 3 minutes and 4 seconds.
  std::int64_t s = ms / 1000;
  const std::int64_t days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60;
  s %= 60;
  QString text;
  if (days) add_span_part(text, QCoreApplication::translate("pq::report", "%1天").arg(days));
  if (hours) add_span_part(text, QCoreApplication::translate("pq::report", "%1小时").arg(hours));
  if (minutes) add_span_part(text, QCoreApplication::translate("pq::report", "%1分").arg(minutes));
  // Zero parts are left out, but an empty text still gets "0秒".
  if (s || text.isEmpty())
    add_span_part(text, QCoreApplication::translate("pq::report", "%1秒").arg(s));
  return text;
}

}  // namespace pq::report

// A report's times as the run saw them (its UTC offset), and spans as words.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "report/report_input.h"

namespace pq::report {

// The run's UTC offset applied; the machine's local time without one.
QDateTime run_time(const ReportTitle& title, std::int64_t ms);
// "2024-05-01 08:00:00" in the run's time.
QString run_time_text(const ReportTitle& title, std::int64_t ms);
// "7天2小时5分" for a span in ms.
QString span_text(std::int64_t ms);
// Appends a part of a span ("5分", "5 min") to `text`: run together in
// Chinese, spaced in English.
void add_span_part(QString& text, const QString& part);

}  // namespace pq::report

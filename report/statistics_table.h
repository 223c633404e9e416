// The verdict table of a power-quality report as plain rows: for pqlink's
// stdout, the journal window and the statistics' workbook.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/workbook.h"
#include "quality/poll_statistics.h"
#include "report/report_input.h"

namespace pq::report {

// 指标, 单位, 限值, 值个数, 最小, 最大, 平均, 95%值, 限值内, 结论.
QStringList statistics_headings();
// One row per quantity (voltage deviation, frequency deviation, THDu), the
// numbers as text with the report's decimals.
std::vector<QStringList> statistics_rows(const quality::PollReport& r);
// "轮询 12 次，2026-03-01 08:00:00 至 08:04:10，间断 1 处共 2分30秒": what the table covers.
QString coverage_line(const quality::PollReport& r, int utc_offset_s);

// The table as a workbook (sheet "电能质量统计"): the label, the coverage,
// then the table with its numbers as numbers.
Workbook statistics_workbook(const quality::PollReport& r, const ReportTitle& title,
                             int utc_offset_s);

}  // namespace pq::report

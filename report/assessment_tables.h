// The assessment as plain rows: the 10-minute values, the weekly verdict and
// the slow events, for pqlink's stdout, the journal window, the PDF and the
// workbooks (.XLS, .xlsx, .csv) they are exported as.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/workbook.h"
#include "quality/run_assessment.h"

namespace pq::report {

// Times in the run's local time (its UTC offset).
QString local_time_text(std::int64_t ms, int utc_offset_s);
QString duration_words(std::int64_t ms);

// 开始, 轮询数, 失败数, 覆盖率, 标记, 电压(V), 频率(Hz), THDu(%), 谐波采集数, 2次 … 25次 (%).
QStringList interval_headings();
Workbook intervals_workbook(const quality::RunAssessment& a, int utc_offset_s);

// 类型, 开始, 结束, 持续, 极值, 轮询数, 说明.
QStringList event_headings();
std::vector<QStringList> event_rows(const quality::RunAssessment& a, int utc_offset_s);
Workbook events_workbook(const quality::RunAssessment& a, int utc_offset_s);

// 时段, 指标, 限值, N, N1, N2, 95%值, 结论 for each period of a set.
QStringList verdict_headings();
std::vector<QStringList> verdict_rows(const quality::SetVerdict& s, int utc_offset_s);
// "03-01～03-07" for a week, "全程" for the whole run.
QString period_text(const quality::PeriodVerdict& p, int utc_offset_s);

}  // namespace pq::report

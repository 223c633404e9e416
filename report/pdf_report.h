// The power-quality report as a PDF document (Qt's own PDF writer): A4, a
// title block, the honest label of polled values, the verdict table, the
// voltage trend with its limit band, the histogram of the voltage deviation,
// and the harmonic bar chart with the limits when an acquisition is given.
// Chinese text in the CJK font the system has (Noto Sans CJK), embedded.
#pragma once

#include <QString>

#include "quality/poll_statistics.h"
#include "report/report_input.h"
#include "report/report_time.h"

namespace pq::report {

// Writes the file atomically; false with `error` set when it could not.
// Needs a QGuiApplication (offscreen is enough).
bool write_pdf_report(const QString& path, const ReportInput& input,
                      const quality::PollReport& statistics, QString* error = nullptr);

}  // namespace pq::report

// The sections of the PDF report's pages, each drawn with the kit at a height
// on the page: the title block, the verdict table, the voltage trend, the
// histogram of the voltage deviation, the harmonic chart and the footer.
// Those that stack return the height below them.
#pragma once

#include "quality/poll_statistics.h"
#include "report/pdf_kit.h"
#include "report/report_input.h"

namespace pq::report::pdf {

double title_block(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y);
double verdict_table(Sheet& s, const quality::PollReport& r, double y);
void voltage_trend(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y,
                   double h);
void deviation_histogram(Sheet& s, const quality::PollReport& r, double y, double h);
// Needs in.harmonics.
void harmonic_chart(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y,
                    double h);
void footer(Sheet& s, const ReportInput& in, int page, int pages);

}  // namespace pq::report::pdf

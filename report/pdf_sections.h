// The sections of the PDF report's pages, each drawn with the kit at a height
// on the page: the title block, the verdict table, the voltage trend, the
// histogram of the voltage deviation, the harmonic chart and the footer.
// Those that stack return the height below them.
#pragma once

#include "quality/poll_statistics.h"
#include "report/pdf_kit.h"
#include "report/report_input.h"

namespace pq::report::pdf {

// "pqdesk 0.1" for a bare version, the run's own words when they name the program.
QString program_text(const QString& version);
// The instrument's identity, "未读取" when the run holds none.
QString instrument_text(const QString& identity);

double title_block(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y);
double verdict_table(Sheet& s, const quality::PollReport& r, double y);
void voltage_trend(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y,
                   double h);
void deviation_histogram(Sheet& s, const quality::PollReport& r, double y, double h);
// Needs in.harmonics.
void harmonic_chart(Sheet& s, const ReportInput& in, const quality::PollReport& r, double y,
                    double h);
void footer(Sheet& s, const ReportInput& in, int page, int pages);
// Needs in.assessment: the weekly verdict with the 10-minute trend; the
// harmonic orders, the slow events and what is not assessed.
void assessment_page(Sheet& s, const ReportInput& in, const quality::RunAssessment& a);
void events_page(Sheet& s, const ReportInput& in, const quality::RunAssessment& a);

}  // namespace pq::report::pdf

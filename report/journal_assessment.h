// A patrol run of the journal assessed as the standards assess a survey
// (quality/run_assessment.h): one pass over its rows through the journal's
// cursor, the harmonic tables the patrol read (captures of the run) merged
// in by time. Memory holds the 10-minute values, not the polls.
#pragma once

#include "journal/journal.h"
#include "quality/run_assessment.h"

namespace pq::report {

// The captures of a patrol run that hold harmonic tables (the patrol's
// harmonic reads; whole acquisitions kept with the run count too).
bool is_harmonic_tables_capture(const QString& what);

// A journal row's values as the statistics take them (one phase: the
// instrument measures one voltage).
quality::PolledValues polled_values(const journal::PollRow& row);

// The run's poll interval: the median spacing of its first rows.
std::int64_t journal_poll_interval(journal::Journal& journal, qint64 run);

quality::RunAssessment assess_journal_run(journal::Journal& journal, qint64 run,
                                          const quality::PollStatisticsOptions& options);

}  // namespace pq::report

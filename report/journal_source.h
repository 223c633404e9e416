// The report's inputs taken from the measurement journal: a patrol run's
// polls one at a time, and the harmonic acquisition kept in the run's span.
#pragma once

#include <optional>

#include "journal/journal.h"
#include "report/report_input.h"

namespace pq::report {

// The good polls of a run, in time order. A failed poll (a row the journal
// marks as a gap) gives no values: it is skipped, so the pause it leaves is
// what the statistics see as a gap.
class JournalPollSource : public PollSource {
 public:
  JournalPollSource(journal::Journal& journal, qint64 run);
  bool next(quality::PolledValues& poll) override;
  // Failed polls passed over so far.
  qint64 failed() const { return failed_; }

 private:
  journal::Journal::PollCursor cursor_;
  qint64 failed_ = 0;
};

// The newest whole harmonic acquisition the journal holds between the run's
// first and last poll (a harmonics run of its own), if any.
std::optional<HarmonicSnapshot> harmonics_in_span(journal::Journal& journal,
                                                  const journal::RunSummary& run);

// The THDu and voltage harmonics an acquisition capture holds (as
// harmonics::AcquisitionCapture writes it), taken at the capture's time; none when the
// payload holds no summary or no harmonics.
std::optional<HarmonicSnapshot> acquisition_snapshot(const journal::Capture& capture,
                                                     int utc_offset_s);

// The title block of a run: identity, line, address and program as the run
// recorded them.
ReportTitle title_of(const journal::RunSummary& run);

}  // namespace pq::report

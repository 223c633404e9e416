// Marks over the journal window's trend: a band over a stretch of time (failed
// polls, an outage, a flagged interval) or a tick on the time axis (an
// acquisition, an event). The view draws its own gap bands from what it
// reads; anything else comes as a list (set_extra_marks) from whoever knows it.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "journal/journal.h"

namespace pq::quality {
struct RunAssessment;
}

namespace pq::journal_window {

struct TrendMark {
  enum Kind { Band, Tick };
  Kind kind = Band;
  qint64 from_ms = 0;
  qint64 to_ms = 0;  // a tick: from_ms
  QString label;
  QColor color;
};

QColor gap_band_color();
QColor acquisition_tick_color();

// The harmonic acquisitions kept in the journal within the run's span, a
// tick each.
std::vector<TrendMark> acquisition_marks(journal::Journal& journal, const journal::RunSummary& run);

// What an assessment found, over the trend it was made from: each flagged
// 10-minute interval and each slow event a band.
std::vector<TrendMark> assessment_marks(const quality::RunAssessment& assessment);

}  // namespace pq::journal_window

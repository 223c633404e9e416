/*
 * Turns harmonic captures and the results of an assessment into marks for the trend: ticks for
 * moments, bands for stretches of time, each with its text and colour. The colours of the bands
 * are partly transparent.
 */
#include "journal_window/trend_marks.h"

#include <QCoreApplication>

#include "harmonics/acquisition_capture.h"
#include "quality/run_assessment.h"

namespace pq::journal_window {

QColor gap_band_color() { return QColor(128, 128, 128, 70); }
QColor acquisition_tick_color() { return QColor(0, 120, 0); }

// Captures belong to harmonics runs of their own, so they are matched to `run` by time alone, from
// its first to its last poll with both ends included.
std::vector<TrendMark> acquisition_marks(journal::Journal& journal,
                                         const journal::RunSummary& run) {
  std::vector<TrendMark> marks;
  // A run without polls has no span to match against.
  if (run.polls == 0) return marks;
  for (const journal::RunSummary& r : journal.runs()) {
    if (r.kind != harmonics::kHarmonicsRun || r.captures == 0) continue;
    for (const journal::Capture& c : journal.captures(r.id)) {
      if (c.what != harmonics::kAcquisitionCapture) continue;
      if (c.t_ms < run.first_ms || c.t_ms > run.last_ms) continue;
      // A tick has the same start and end; the number in its text is the harmonics run's id.
      marks.push_back({TrendMark::Tick, c.t_ms, c.t_ms,
                       QCoreApplication::translate("pq::journal_window", "谐波采集 #%1").arg(r.id),
                       acquisition_tick_color()});
    }
  }
  return marks;
}

std::vector<TrendMark> assessment_marks(const quality::RunAssessment& assessment) {
  // A flagged value starting at 1,200,000 ms gets a band up to 1,800,000 ms.
  constexpr qint64 kTenMinutesMs = 600'000;
  std::vector<TrendMark> marks;
  for (const quality::TenMinuteValue& v : assessment.intervals)
    if (v.flagged())
      marks.push_back({TrendMark::Band, v.start_ms, v.start_ms + kTenMinutesMs,
                       QCoreApplication::translate("pq::journal_window", "标记的10分钟值：%1")
                           .arg(quality::flags_text_zh(v.flags)),
                       QColor(230, 160, 0, 45)});
  // Events bring their own end, so these bands vary in length.
  for (const quality::SlowEvent& e : assessment.events)
    marks.push_back({TrendMark::Band, e.start_ms, e.end_ms, quality::event_kind_zh(e.kind),
                     QColor(220, 0, 0, 60)});
  return marks;
}

}  // namespace pq::journal_window

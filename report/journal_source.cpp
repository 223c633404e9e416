/*
 * Converts journal records into the inputs of a report. Polls are streamed one by one from a
 * cursor opened over the full time range, while harmonics_in_span searches the captures of other
 * runs and has acquisition_snapshot decode the candidates. The title block is filled from the run
 * summary alone.
 */
#include "report/journal_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "harmonics/acquisition_capture.h"

namespace pq::report {

namespace {

// Positions in the live block a poll keeps.
constexpr int kVoltage = 0, kFrequency = 7, kThdU = 17;

double value(const journal::PollRow& row, int i) {
  const float v = row.values[i];
  return std::isfinite(v) ? static_cast<double>(v) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

JournalPollSource::JournalPollSource(journal::Journal& journal, qint64 run)
    : cursor_(journal.poll_cursor(run, std::numeric_limits<qint64>::min(),
                                  std::numeric_limits<qint64>::max())) {}

bool JournalPollSource::next(quality::PolledValues& poll) {
  journal::PollRow row;
  // One call may pass over several gap rows before it finds a good poll; they are added to
  // failed_, so that count is complete for the run once next() has returned false.
  while (cursor_.next(row)) {
    if (row.gap) {
      ++failed_;
      continue;
    }
    // The instrument measures one phase: one voltage per poll.
    poll = {};
    poll.time_ms = row.t_ms;
    poll.phases = 1;
    poll.voltage[0] = value(row, kVoltage);
    poll.frequency = value(row, kFrequency);
    poll.thd_u = value(row, kThdU);
    return true;
  }
  return false;
}

std::optional<HarmonicSnapshot> harmonics_in_span(journal::Journal& journal,
                                                  const journal::RunSummary& run) {
  if (run.polls == 0) return std::nullopt;
  std::optional<HarmonicSnapshot> best;
  for (const journal::RunSummary& r : journal.runs()) {
    if (r.kind != harmonics::kHarmonicsRun || r.captures == 0) continue;
    for (const journal::Capture& c : journal.captures(r.id)) {
      if (c.what != harmonics::kAcquisitionCapture) continue;
      // Both ends count: a capture taken at the very time of the first or last poll is accepted.
      if (c.t_ms < run.first_ms || c.t_ms > run.last_ms) continue;
      // Captures older than the best so far are dropped before their payload is parsed. On equal
      // times the one visited later wins.
      if (best && best->time.toMSecsSinceEpoch() > c.t_ms) continue;
      // A capture that cannot be decoded leaves the earlier best in place.
      if (std::optional<HarmonicSnapshot> s = acquisition_snapshot(c, r.utc_offset_s))
        best = std::move(s);
    }
  }
  return best;
}

std::optional<HarmonicSnapshot> acquisition_snapshot(const journal::Capture& capture,
                                                     int utc_offset_s) {
  const QJsonObject o = QJsonDocument::fromJson(capture.payload).object();
  const QJsonArray summary = o.value(QStringLiteral("summary")).toArray();
  const QJsonArray voltage = o.value(QStringLiteral("voltage_harmonics")).toArray();
  // Malformed JSON yields two empty arrays and so also returns nothing.
  if (summary.isEmpty() || voltage.isEmpty()) return std::nullopt;
  HarmonicSnapshot s;
  // The offset changes how the time is shown, not the instant, so the comparison in
  // harmonics_in_span does not depend on it.
  s.time = QDateTime::fromMSecsSinceEpoch(capture.t_ms, Qt::UTC).toOffsetFromUtc(utc_offset_s);
  s.thd_u = summary.at(0).toDouble();  // the summary starts with THDu
  for (const QJsonValue& v : voltage) s.voltage.push_back(v.toDouble());
  return s;
}

ReportTitle title_of(const journal::RunSummary& run) {
  ReportTitle t;
  t.instrument = run.identity;
  // With a line "ttyUSB0" and 9600 baud this gives "ttyUSB0, 9600"; a baud of zero or less leaves
  // the line by itself.
  t.connection = run.baud > 0 ? QStringLiteral("%1, %2").arg(run.line).arg(run.baud) : run.line;
  t.address = run.address;
  t.program_version = run.program_version;
  t.utc_offset_s = run.utc_offset_s;
  return t;
}

}  // namespace pq::report

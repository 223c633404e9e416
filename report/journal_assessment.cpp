/*
 * Feeds the stored rows and harmonic readings of one run to a quality::RunAssessor as a single
 * stream in time order. The poll interval comes first, from a short separate read, because the
 * assessor takes it at construction. The harmonic tables are then loaded and sorted, and a cursor
 * walks the rows while a forward-moving index slips in the tables that have come due.
 */
#include "report/journal_assessment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "harmonics/acquisition_capture.h"

namespace pq::report {

namespace {

// Positions in the live block a poll keeps.
constexpr int kVoltage = 0, kFrequency = 7, kThdU = 17;
constexpr qint64 kAll = std::numeric_limits<qint64>::max();

double value(const journal::PollRow& row, int i) {
  const float v = row.values[i];
  // Infinities become NaN too, so one kind of value stands for a missing reading.
  return std::isfinite(v) ? static_cast<double>(v) : std::numeric_limits<double>::quiet_NaN();
}

struct Tables {
  qint64 t_ms;
  std::vector<double> orders;
};

std::vector<Tables> harmonic_tables(journal::Journal& journal, qint64 run) {
  std::vector<Tables> out;
  for (const journal::Capture& c : journal.captures(run)) {
    if (!is_harmonic_tables_capture(c.what)) continue;
    const QJsonArray voltage = QJsonDocument::fromJson(c.payload)
                                   .object()
                                   .value(QStringLiteral("voltage_harmonics"))
                                   .toArray();
    // A payload that does not parse also ends here, since Qt turns it into an empty object and
    // then an empty array.
    if (voltage.isEmpty()) continue;
    Tables t{c.t_ms, {}};
    // An entry that is not a number becomes NaN, which holds its place so that later entries keep
    // their positions.
    for (const QJsonValue& v : voltage) t.orders.push_back(v.toDouble(std::nan("")));
    out.push_back(std::move(t));
  }
  // The merge in assess_journal_run moves forward through this list and relies on ascending times.
  std::stable_sort(out.begin(), out.end(),
                   [](const Tables& a, const Tables& b) { return a.t_ms < b.t_ms; });
  return out;
}

}  // namespace

bool is_harmonic_tables_capture(const QString& what) {
  return what == harmonics::kTablesCapture || what == harmonics::kAcquisitionCapture;
}

quality::PolledValues polled_values(const journal::PollRow& row) {
  quality::PolledValues poll;
  poll.time_ms = row.t_ms;
  poll.phases = 1;
  poll.voltage[0] = value(row, kVoltage);
  poll.frequency = value(row, kFrequency);
  poll.thd_u = value(row, kThdU);
  return poll;
}

std::int64_t journal_poll_interval(journal::Journal& journal, qint64 run) {
  std::vector<std::int64_t> times;
  journal.read_polls(run, std::numeric_limits<qint64>::min(), kAll,
                     [&](const journal::PollRow& row) {
                       times.push_back(row.t_ms);
                       // The row is stored before the test, so 201 times are collected at most,
                       // giving 200 spacings.
                       return times.size() < 201;
                     });
  return quality::estimate_poll_interval(std::move(times));
}

quality::RunAssessment assess_journal_run(journal::Journal& journal, qint64 run,
                                          const quality::PollStatisticsOptions& options) {
  quality::RunAssessor assessor(options, journal_poll_interval(journal, run));
  const std::vector<Tables> tables = harmonic_tables(journal, run);
  std::size_t next_table = 0;
  auto tables_until = [&](qint64 t_ms) {
    // A table with the same time as a row goes in before it: with tables at 1000 and 5000, a row
    // at 5000 is preceded by both.
    for (; next_table < tables.size() && tables[next_table].t_ms <= t_ms; ++next_table)
      assessor.acquisition(tables[next_table].t_ms, tables[next_table].orders);
  };
  journal::Journal::PollCursor cursor =
      journal.poll_cursor(run, std::numeric_limits<qint64>::min(), kAll);
  journal::PollRow row;
  while (cursor.next(row)) {
    tables_until(row.t_ms);
    if (row.gap)
      assessor.failed(row.t_ms);
    else
      assessor.poll(polled_values(row));
  }
  // Tables read after the last row are still waiting here and must go in before finish().
  tables_until(kAll);
  return assessor.finish();
}

}  // namespace pq::report

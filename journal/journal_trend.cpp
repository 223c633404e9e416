/*
 * Reduces a run's stored polls to a least and a greatest value per column, and finds where its
 * curve breaks. decimate chooses its source by column width: narrow columns are filled from the
 * polls, columns of a minute or more from the kept minutes, with polls for what those leave over.
 * Both ways fill the same bands, in which min above max means no value. joins_across_empty_columns
 * reads such bands and tells which empty stretches may be bridged.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "journal/journal.h"
#include "journal/journal_sql.h"

namespace pq::journal {

std::vector<Journal::Band> Journal::decimate(qint64 run, int value, qint64 from_ms, qint64 to_ms,
                                             int columns) {
  std::lock_guard guard(mutex_);
  std::vector<Band> bands(static_cast<std::size_t>(std::max(columns, 0)),
                          Band{INFINITY, -INFINITY});
  // An empty range or a value index out of bounds still gives one empty band per column.
  if (columns <= 0 || to_ms <= from_ms || value < 0 || value >= kPollValues) return bands;
  // In doubles: a span of the whole time range does not overflow.
  const double span = static_cast<double>(to_ms) - static_cast<double>(from_ms);
  auto column = [&](qint64 t) {
    const double at = (static_cast<double>(t) - static_cast<double>(from_ms)) / span * columns;
    return std::clamp(static_cast<int>(std::clamp(at, 0.0, double(columns))), 0, columns - 1);
  };
  auto add = [&](qint64 t, float lo, float hi) {
    Band& b = bands[static_cast<std::size_t>(column(t))];
    if (std::isfinite(lo)) b.min = std::min(b.min, lo);
    if (std::isfinite(hi)) b.max = std::max(b.max, hi);
  };
  auto failed = [&](qint64 t) { bands[static_cast<std::size_t>(column(t))].breaks = true; };
  qint64 raw_from = from_ms;
  // Columns of a minute or more: the whole minutes come from their least and
  // greatest values, the polls only at the edges and after the last minute kept.
  if (span / columns >= kMinuteMs) {
    // The minutes holding from_ms and to_ms may be cut by the range, so both are left to the
    // polls: 90000 to 1290000 gives first 2 and last 20.
    const qint64 first = minute_of(from_ms) + 1;
    const qint64 last = minute_of(to_ms) - 1;
    qint64 covered = first - 1;
    Query q(db_,
            "SELECT minute, substr(lo, ?1, 4), substr(hi, ?1, 4) FROM poll_minutes"
            " WHERE run=?2 AND minute>=?3 AND minute<=?4 ORDER BY minute");
    // substr counts bytes from 1: with four-byte values, value 2 starts at byte 9.
    q.bind(1, static_cast<qint64>(value * kValueBytes + 1));
    q.bind(2, run);
    q.bind(3, first);
    q.bind(4, last);
    std::vector<qint64> split;  // minutes that straddle two columns: from their polls
    while (q.row()) {
      const qint64 minute = q.integer(0);
      covered = minute;
      // With 10 columns over 90000 to 1290000, minute 3 runs from column 0 into column 1; its
      // extremes cannot be assigned to either.
      if (column(minute * kMinuteMs) != column(minute * kMinuteMs + kMinuteMs - 1)) {
        split.push_back(minute);
        continue;
      }
      if (q.bytes(1) != kValueBytes || q.bytes(2) != kValueBytes) continue;
      add(minute * kMinuteMs, unpack_value(q.blob_data(1)), unpack_value(q.blob_data(2)));
    }
    for (const qint64 minute : split)
      read_polls_into(run, value, minute * kMinuteMs, (minute + 1) * kMinuteMs, add, failed);
    // With no minute kept, raw_from stays at from_ms and the polls fill everything. With minutes
    // kept up to 15, the polls resume at 960000.
    if (covered >= first) {
      // The first partial minute from the polls, then from the end of the last kept one.
      read_polls_into(run, value, from_ms, first * kMinuteMs, add, failed);
      raw_from = (covered + 1) * kMinuteMs;
    }
  }
  read_polls_into(run, value, raw_from, to_ms, add, failed);
  // Failed polls leave no trace in the kept minutes, so a wide column without any value counts as
  // a break.
  if (span / columns >= kMinuteMs)
    for (Band& b : bands)
      if (b.min > b.max) b.breaks = true;
  return bands;
}

std::vector<qint64> Journal::gap_times(qint64 run, qint64 from_ms, qint64 to_ms) {
  std::lock_guard guard(mutex_);
  std::vector<qint64> times;
  if (to_ms <= from_ms) return times;
  Query q(db_, "SELECT t FROM polls WHERE run=? AND t>=? AND t<? AND v IS NULL ORDER BY t");
  q.bind(1, run);
  q.bind(2, from_limited(from_ms));
  q.bind(3, to_limited(to_ms));
  while (q.row()) times.push_back(q.integer(0));
  return times;
}

// Relies on the caller holding mutex_. A failed poll has a NULL v, whose substr is NULL too; a
// blob cut short gives too few bytes and is passed over without a break.
void Journal::read_polls_into(qint64 run, int value, qint64 from_ms, qint64 to_ms,
                              const std::function<void(qint64, float, float)>& add,
                              const std::function<void(qint64)>& failed) {
  if (to_ms <= from_ms) return;
  Query q(db_, "SELECT t, substr(v, ?, 4) FROM polls WHERE run=? AND t>=? AND t<?");
  q.bind(1, static_cast<qint64>(value * kValueBytes + 1));
  q.bind(2, run);
  q.bind(3, from_limited(from_ms));
  q.bind(4, to_limited(to_ms));
  while (q.row()) {
    if (sqlite3_column_type(q.st, 1) == SQLITE_NULL) {
      failed(q.integer(0));
      continue;
    }
    if (q.bytes(1) != kValueBytes) continue;
    const float f = unpack_value(q.blob_data(1));
    if (std::isfinite(f)) add(q.integer(0), f, f);
  }
}

// With values in columns 0 and 4 and nothing between, the result is the pair (0, 4), unless any
// column from 0 to 4 has breaks set. Neighbouring columns are not listed.
std::vector<std::pair<int, int>> joins_across_empty_columns(
    const std::vector<Journal::Band>& bands) {
  std::vector<std::pair<int, int>> joins;
  int last = -1;        // the last column with polls
  bool broken = false;  // the curve breaks since it (in it included)
  for (int c = 0; c < static_cast<int>(bands.size()); ++c) {
    const Journal::Band& b = bands[static_cast<std::size_t>(c)];
    broken = broken || b.breaks;
    if (b.min > b.max) continue;
    if (last >= 0 && c > last + 1 && !broken) joins.emplace_back(last, c);
    last = c;
    // A break inside this column also bars a join from it to the next one with values.
    broken = b.breaks;
  }
  return joins;
}

}  // namespace pq::journal

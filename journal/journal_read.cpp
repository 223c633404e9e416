/*
 * Turns the journal's tables back into run summaries, polls, record blocks and captures. Summaries
 * are all built by one query in runs_locked(), which run() searches and last_unclean_run() reaches
 * through run(); whether a run is live comes from the run locks, not from the database. Polls
 * leave in two ways with the same range and order: pushed to a callback while mutex_ is held, or
 * pulled through a cursor that owns its statement and steps it without the mutex.
 */
#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

#include "journal/journal.h"
#include "journal/journal_sql.h"
#include "journal/run_locks.h"

namespace pq::journal {

namespace {

// More rows than a file can hold: a count beyond it was not written by us.
constexpr qint64 kMaxFileRows = qint64(1) << 48;

}  // namespace

// Uses the offset kept with the run, not this machine's zone: start_ms 0 with utc_offset_s 28800
// reads 1970-01-01 08:00 wherever it is shown.
QDateTime RunSummary::start_local() const {
  return QDateTime::fromMSecsSinceEpoch(start_ms, Qt::OffsetFromUTC, utc_offset_s);
}

std::vector<RunSummary> Journal::runs() {
  std::lock_guard guard(mutex_);
  return runs_locked();
}

// Called with mutex_ held. An error midway ends the list early without telling the caller.
std::vector<RunSummary> Journal::runs_locked() {
  std::vector<RunSummary> list;
  // A file of an older format read as it is (a reader migrates nothing) has
  // no groups.
  const bool grouped = Query(db_, "SELECT run_group FROM runs LIMIT 0").ok();
  // The columns are read by position below, so NULL takes run_group's place to keep index 19
  // valid. total() gives 0 for a run without blocks, where sum() would give NULL, and max(count,
  // 0) keeps a negative count from lowering it.
  const QByteArray sql =
      QByteArray(
          "SELECT id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud,"
          " identity, program_version, polls, gaps, noticed,"
          " (SELECT count(*) FROM record_blocks WHERE run=runs.id),"
          " (SELECT total(max(count, 0)) FROM record_blocks WHERE run=runs.id),"
          " (SELECT count(*) FROM captures WHERE run=runs.id),"
          " (SELECT min(t) FROM polls WHERE run=runs.id AND t>=-281474976710656),"
          " (SELECT max(t) FROM polls WHERE run=runs.id AND t<=281474976710656), ") +
      (grouped ? "run_group" : "NULL") + " FROM runs ORDER BY id";
  Query q(db_, sql.constData());
  while (q.row()) {
    RunSummary r;
    r.id = q.integer(0);
    r.kind = q.text(1);
    r.start_ms = q.integer(2);
    r.utc_offset_s = static_cast<int>(q.integer(3));
    if (!q.null(4)) r.end_ms = q.integer(4);
    r.clean = q.integer(5) != 0;
    r.address = static_cast<int>(q.integer(6));
    r.line = q.text(7);
    r.baud = static_cast<int>(q.integer(8));
    r.identity = q.text(9);
    r.program_version = q.text(10);
    r.group = q.text(19);
    // Counted when the run ended; counts that cannot be (a file from
    // elsewhere) are counted again like those of a run that never ended.
    const qint64 polls = q.integer(11), gaps = q.integer(12);
    if (q.null(11) || q.null(12) || polls < 0 || gaps < 0 || polls > kMaxFileRows ||
        gaps > kMaxFileRows) {
      // count(v) skips NULLs and a failed poll has a NULL v: five rows with two failed give 3
      // polls and 2 gaps.
      Query c(db_, "SELECT count(v), count(*) - count(v) FROM polls WHERE run=?");
      c.bind(1, r.id);
      if (c.row()) {
        r.polls = c.integer(0);
        r.gaps = c.integer(1);
      }
    } else {
      r.polls = polls;
      r.gaps = gaps;
    }
    r.noticed = q.integer(13) != 0;
    // A run with an end is not live, whatever its lock says.
    r.live = !r.end_ms && live(r.id);
    r.blocks = q.integer(14);
    r.records = q.integer(15);
    r.captures = q.integer(16);
    r.first_ms = q.integer(17);
    r.last_ms = q.integer(18);
    list.push_back(std::move(r));
  }
  return list;
}

// Summarizes the whole journal to pick one run, so its cost grows with all runs; avoid it in
// loops.
std::optional<RunSummary> Journal::run(qint64 id) {
  std::lock_guard guard(mutex_);
  for (RunSummary& r : runs_locked())
    if (r.id == id) return r;
  return std::nullopt;
}

// Without locks_ (a reader that found no side file) no run counts as live.
bool Journal::live(qint64 id) const {
  std::lock_guard guard(mutex_);
  return locks_ && locks_->live(id);
}

std::optional<RunSummary> Journal::last_unclean_run(const QStringList& kinds) {
  std::lock_guard guard(mutex_);
  Query q(db_, "SELECT id, kind, clean, end_ms FROM runs ORDER BY id DESC");
  while (q.row()) {
    if (!kinds.isEmpty() && !kinds.contains(q.text(1))) continue;
    // Another program's run under way, or one of ours: not a crash.
    if (q.null(3) && live(q.integer(0))) continue;
    // The newest run that is not live decides alone: with 7 live, 6 clean and 5 unclean, 7 is
    // skipped and 6 ends the search with none.
    if (q.integer(2) != 0) return std::nullopt;
    const qint64 id = q.integer(0);
    RunSummary r;
    r.id = id;
    if (kinds.isEmpty()) return r;  // the caller wants to know only whether
    return run(id);
  }
  return std::nullopt;
}

// The callback runs under mutex_, so a slow one holds up other threads' calls, appends included.
bool Journal::read_polls(qint64 run, qint64 from_ms, qint64 to_ms,
                         const std::function<bool(const PollRow&)>& row) {
  std::lock_guard guard(mutex_);
  // The end is exclusive, so ranges that meet at 60000 give that poll once; rowid settles the
  // order of equal times.
  Query q(db_, "SELECT t, v FROM polls WHERE run=? AND t>=? AND t<? ORDER BY t, rowid");
  q.bind(1, run);
  q.bind(2, from_limited(from_ms));
  q.bind(3, to_limited(to_ms));
  PollRow r;
  while (q.row()) {
    r.t_ms = q.integer(0);
    r.gap = q.null(1);
    if (r.gap) {
      std::fill(std::begin(r.values), std::end(r.values), 0.0f);
    } else {
      const void* blob = q.blob_data(1);  // before its length, as SQLite asks
      // A blob that does not unpack is passed over, neither a gap nor an error.
      if (!unpack_values(blob, q.bytes(1), r.values)) continue;
    }
    // Stopping at the caller's wish counts as success.
    if (!row(r)) return true;
  }
  return q.rc == SQLITE_DONE;
}

// If preparing fails, st stays null and the cursor simply yields no polls.
Journal::PollCursor Journal::poll_cursor(qint64 run, qint64 from_ms, qint64 to_ms) {
  std::lock_guard guard(mutex_);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, "SELECT t, v FROM polls WHERE run=? AND t>=? AND t<? ORDER BY t, rowid",
                     -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, run);
  sqlite3_bind_int64(st, 2, from_limited(from_ms));
  sqlite3_bind_int64(st, 3, to_limited(to_ms));
  return PollCursor(st);
}

Journal::PollCursor::~PollCursor() { sqlite3_finalize(st_); }

Journal::PollCursor::PollCursor(PollCursor&& other) noexcept : st_(other.st_) {
  // Leaves one owner, so the statement is finalized once; finalizing null does nothing.
  other.st_ = nullptr;
}

bool Journal::PollCursor::next(PollRow& row) {
  while (st_ && sqlite3_step(st_) == SQLITE_ROW) {
    row.t_ms = sqlite3_column_int64(st_, 0);
    row.gap = sqlite3_column_type(st_, 1) == SQLITE_NULL;
    if (row.gap) {
      // The caller may reuse `row`, so the previous poll's values must not show through a gap.
      std::fill(std::begin(row.values), std::end(row.values), 0.0f);
      return true;
    }
    const void* blob = sqlite3_column_blob(st_, 1);
    if (unpack_values(blob, sqlite3_column_bytes(st_, 1), row.values)) return true;
  }
  return false;
}

// Ordered by record number, not by when the blocks arrived.
std::vector<RecordBlockRow> Journal::record_blocks(qint64 run) {
  std::lock_guard guard(mutex_);
  std::vector<RecordBlockRow> blocks;
  Query q(db_,
          "SELECT first_record, count, raw FROM record_blocks WHERE run=? ORDER BY first_record");
  q.bind(1, run);
  while (q.row())
    blocks.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.blob(2)});
  return blocks;
}

// Ordered by id rather than by t, so a clock set back does not reorder them.
std::vector<Capture> Journal::captures(qint64 run) {
  std::lock_guard guard(mutex_);
  std::vector<Capture> list;
  Query q(db_, "SELECT t, what, payload FROM captures WHERE run=? ORDER BY id");
  q.bind(1, run);
  while (q.row()) list.push_back({q.integer(0), q.text(1), q.blob(2)});
  return list;
}

// The payload must match byte for byte; of several matching runs the highest id wins.
std::optional<qint64> Journal::find_run_with_capture(const QString& kind, const QString& what,
                                                     const QByteArray& payload) {
  std::lock_guard guard(mutex_);
  Query q(db_,
          "SELECT runs.id FROM runs JOIN captures ON captures.run=runs.id"
          " WHERE runs.kind=? AND captures.what=? AND captures.payload=?"
          " ORDER BY runs.id DESC LIMIT 1");
  q.bind(1, kind);
  q.bind(2, what);
  q.bind(3, payload);
  if (q.row()) return q.integer(0);
  return std::nullopt;
}

}  // namespace pq::journal

/*
 * Turns each event of a run into a Pending row and commits it, or keeps it in memory while the
 * database refuses writes. The public methods take mutex_ and build the row; write sends it
 * through write_one, and after a failure puts it in pending_. From then on each new write first
 * tries to store that backlog through flush_pending, so rows keep their order. A run begun during
 * a failure gets a negative provisional id, which provisional_ maps to the real one once its
 * beginning is committed.
 */
#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "journal/journal.h"
#include "journal/journal_sql.h"
#include "journal/run_locks.h"

namespace pq::journal {

// Prepares on first use and keeps the result in its slot, so later calls ignore sql. A failed
// prepare leaves the slot null and the next call tries again.
sqlite3_stmt* Journal::statement(int which, const char* sql) {
  sqlite3_stmt*& st = statements_[static_cast<std::size_t>(which)];
  if (!st) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  return st;
}

// Returns 0 for a read-only journal, the row's id when the beginning was committed, or a negative
// id when it waits in memory. The caller passes either kind on to the append methods and end_run.
qint64 Journal::begin_run(const RunStart& s, const QString& group) {
  std::lock_guard guard(mutex_);
  if (read_only_) return 0;
  Pending p;
  p.kind = Pending::Begin;
  p.t = s.start.toMSecsSinceEpoch();
  p.a = s.start.offsetFromUtc();
  p.b = s.address;
  p.text = s.kind;
  // The rest of the start as one text each: line, baud, identity, version, group.
  p.blob = QStringList{s.line, QString::number(s.baud), s.identity, s.program_version, group}
               .join(QChar(0))
               .toUtf8();
  // Whatever waits in memory belongs to earlier runs: it goes first.
  if (!failing_ || flush_pending()) {
    qint64 id = 0;
    std::vector<std::pair<qint64, bool>> held;
    if (write_one(p, 0, &id, &held)) {
      apply_holds(held);
      written();
      return id;
    }
  }
  // Writes fail: the run waits in memory with its rows until they succeed.
  p.run = next_provisional_--;
  // Zero marks a run that is known but not yet in the database.
  provisional_[p.run] = 0;
  pending_.push_back(std::move(p));
  return pending_.back().run;
}

// Zero means there is no row in runs to write under: the run is unknown, or its beginning still
// waits.
qint64 Journal::written_id(qint64 run) const {
  if (run > 0) return run;
  const auto it = provisional_.find(run);
  return it == provisional_.end() ? 0 : it->second;
}

// Called only after the commit, so no lock is taken or dropped for a change that was rolled back.
// The order matters: a run begun and ended in one backlog is held, then released.
void Journal::apply_holds(const std::vector<std::pair<qint64, bool>>& held) {
  if (!locks_) return;
  for (const auto& [id, hold] : held) {
    if (hold)
      locks_->hold(id);
    else
      locks_->release(id);
  }
}

// Empty values stand for a failed poll: its blob stays empty, is stored as NULL and does not count
// in the minute. False can also mean that the row waits in memory.
bool Journal::append_poll(qint64 run, const QDateTime& time, const std::vector<double>& values) {
  std::lock_guard guard(mutex_);
  if (run == 0 || read_only_) return false;
  Pending p;
  p.kind = Pending::Poll;
  p.run = run;
  p.t = time.toMSecsSinceEpoch();
  if (!values.empty()) {
    p.blob = pack_values(values);
    note_minute(run, p.t, values);
  }
  return write(std::move(p));
}

bool Journal::append_block(qint64 run, int first_record, int count, const QByteArray& raw) {
  std::lock_guard guard(mutex_);
  if (run == 0 || read_only_) return false;
  Pending p;
  p.kind = Pending::Block;
  p.run = run;
  p.a = first_record;
  p.b = count;
  p.blob = raw;
  return write(std::move(p));
}

bool Journal::append_capture(qint64 run, const QDateTime& time, const QString& what,
                             const QByteArray& payload) {
  std::lock_guard guard(mutex_);
  if (run == 0 || read_only_) return false;
  Pending p;
  p.kind = Pending::Capture;
  p.run = run;
  p.t = time.toMSecsSinceEpoch();
  p.text = what;
  p.blob = payload;
  return write(std::move(p));
}

// Gathers the extremes of one minute per run and writes them when a poll falls into another
// minute: polls at 61000 and 119000 share minute 1, one at 125000 sends it off and starts minute
// 2. Values missing from a short list count as 0.
void Journal::note_minute(qint64 run, qint64 t_ms, const std::vector<double>& values) {
  const qint64 minute = minute_of(t_ms);
  Minute& m = minutes_[run];
  if (m.minute != minute) {
    flush_minute(run, m);
    m.minute = minute;
  }
  for (int i = 0; i < kPollValues; ++i) {
    const float f = i < static_cast<int>(values.size())
                        ? static_cast<float>(values[static_cast<std::size_t>(i)])
                        : 0.0f;
    m.lo[i] = m.n == 0 ? f : std::min(m.lo[i], f);
    m.hi[i] = m.n == 0 ? f : std::max(m.hi[i], f);
  }
  ++m.n;
}

void Journal::flush_minute(qint64 run, Minute& m) {
  if (m.n == 0) return;
  Pending p;
  p.kind = Pending::Minute;
  p.run = run;
  p.a = m.minute;
  p.b = m.n;
  // The least values come first, then the greatest; write_one cuts the blob at kPollBlobBytes.
  p.blob = pack_values(m.lo) + pack_values(m.hi);
  m.n = 0;
  write(std::move(p));
}

void Journal::flush_minutes() {
  for (auto& [run, m] : minutes_) flush_minute(run, m);
  minutes_.clear();
}

void Journal::end_run(qint64 run, bool clean, const QDateTime& time) {
  std::lock_guard guard(mutex_);
  if (run == 0 || read_only_) return;
  // The unfinished minute goes out before the end row, as no later poll will push it out.
  if (const auto m = minutes_.find(run); m != minutes_.end()) {
    flush_minute(run, m->second);
    minutes_.erase(m);
  }
  Pending p;
  p.kind = Pending::End;
  p.run = run;
  p.t = time.toMSecsSinceEpoch();
  p.a = clean ? 1 : 0;
  write(std::move(p));
}

// True means committed, false that the row was queued or dropped. While failing_ is set, nothing
// may bypass the backlog, or a poll could arrive before its run's beginning.
bool Journal::write(Pending row) {
  if (failing_ && !flush_pending()) {
    // The oldest rows give way, but never a run's beginning: its rows would
    // have nowhere to go.
    if (pending_.size() >= kPendingLimit) {
      // If only beginnings are queued, none is removed and the queue grows past the limit.
      const auto oldest = std::find_if(pending_.begin(), pending_.end(),
                                       [](const Pending& p) { return p.kind != Pending::Begin; });
      if (oldest != pending_.end()) pending_.erase(oldest);
    }
    pending_.push_back(std::move(row));
    return false;
  }
  const qint64 run = written_id(row.run);
  if (run == 0) return false;  // its run was never written (lost while writes failed)
  std::vector<std::pair<qint64, bool>> held;
  if (write_one(row, run, nullptr, &held)) {
    apply_holds(held);
    written();
    return true;
  }
  // The backlog is empty at this point, so the row becomes its first entry.
  pending_.push_back(std::move(row));
  return false;
}

// One row in its own commit. A commit that comes a sync interval after the
// last synced one is synced (synchronous=FULL syncs the log at commit).
bool Journal::write_one(const Pending& row, qint64 run, qint64* begun,
                        std::vector<std::pair<qint64, bool>>* held) {
  sqlite3_stmt* st = nullptr;
  // Begin and End finish inside their cases through step_synced; the other kinds only bind here
  // and share the step below the switch.
  switch (row.kind) {
    case Pending::Begin: {
      Query q(db_,
              "INSERT INTO runs(kind, start_ms, utc_offset_s, address, line, baud, identity,"
              " program_version, run_group) VALUES(?,?,?,?,?,?,?,?,?)");
      // The order is that of the join in begin_run: line, baud, identity, version, group. A zero
      // character inside one of them would shift those after it.
      const QStringList facts = QString::fromUtf8(row.blob).split(QChar(0));
      q.bind(1, row.text);
      q.bind(2, row.t);
      q.bind(3, row.a);
      q.bind(4, row.b);
      q.bind(5, facts.value(0));
      q.bind(6, facts.value(1).toLongLong());
      q.bind(7, facts.value(2));
      q.bind(8, facts.value(3));
      if (!facts.value(4).isEmpty()) q.bind(9, facts.value(4));  // unbound: NULL
      // Synced at once, as a run's end is: a power cut in the first second of
      // a patrol leaves the run there, if not its polls.
      if (const int rc = step_synced(db_, q); rc != SQLITE_DONE) {
        failed(rc);
        return false;
      }
      const qint64 id = sqlite3_last_insert_rowid(db_);
      if (begun) *begun = id;
      // Only noted here: within a backlog this insert can still be rolled back.
      held->emplace_back(id, true);
      std::lock_guard lock(sync_mutex_);
      unsynced_ = true;
      return true;
    }
    case Pending::Poll:
      st = statement(kInsertPoll, "INSERT INTO polls(run, t, v) VALUES(?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, run);
      sqlite3_bind_int64(st, 2, row.t);
      // The blob is bound without a copy, since row outlives the step and the bindings are cleared
      // after it.
      if (row.blob.isEmpty())
        sqlite3_bind_null(st, 3);
      else
        sqlite3_bind_blob(st, 3, row.blob.constData(), static_cast<int>(row.blob.size()),
                          SQLITE_STATIC);
      break;
    case Pending::Block:
      // A block with the same run and first record takes the place of the earlier one.
      st = statement(kInsertBlock,
                     "INSERT OR REPLACE INTO record_blocks(run, first_record, count, raw)"
                     " VALUES(?,?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, run);
      sqlite3_bind_int64(st, 2, row.a);
      sqlite3_bind_int64(st, 3, row.b);
      sqlite3_bind_blob(st, 4, row.blob.constData(), static_cast<int>(row.blob.size()),
                        SQLITE_STATIC);
      break;
    case Pending::Capture: {
      st = statement(kInsertCapture, "INSERT INTO captures(run, t, what, payload) VALUES(?,?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, run);
      sqlite3_bind_int64(st, 2, row.t);
      const QByteArray what = row.text.toUtf8();
      // Copied by SQLite, because `what` is gone before the statement is stepped.
      sqlite3_bind_text(st, 3, what.constData(), static_cast<int>(what.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 4, row.blob.constData(), static_cast<int>(row.blob.size()),
                        SQLITE_STATIC);
      break;
    }
    case Pending::Minute:
      st = statement(
          kInsertMinute,
          "INSERT OR REPLACE INTO poll_minutes(run, minute, n, lo, hi) VALUES(?,?,?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, run);
      sqlite3_bind_int64(st, 2, row.a);
      sqlite3_bind_int64(st, 3, row.b);
      sqlite3_bind_blob(st, 4, row.blob.constData(), kPollBlobBytes, SQLITE_STATIC);
      sqlite3_bind_blob(st, 5, row.blob.constData() + kPollBlobBytes, kPollBlobBytes,
                        SQLITE_STATIC);
      break;
    case Pending::End: {
      // count(v) skips NULL, so ten polls of which two failed give polls 8 and gaps 2. Only polls
      // already inserted are counted, hence the end must follow them.
      Query q(db_,
              "UPDATE runs SET end_ms=?1, clean=?2,"
              " polls=(SELECT count(v) FROM polls WHERE run=?3),"
              " gaps=(SELECT count(*) - count(v) FROM polls WHERE run=?3) WHERE id=?3");
      q.bind(1, row.t);
      q.bind(2, row.a);
      q.bind(3, run);
      if (const int rc = step_synced(db_, q); rc != SQLITE_DONE) {
        failed(rc);
        return false;
      }
      // Ended on the disk: no longer live.
      held->emplace_back(run, false);
      return true;
    }
  }
  if (!st) {
    failed(sqlite3_errcode(db_));
    return false;
  }
  // No sync here: the log reaches the disk through the syncer's checkpoints.
  const int rc = sqlite3_step(st);
  // The kept statement must be reset before its next use; clearing the bindings drops its pointers
  // into row.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) {
    // Within a backlog this undoes the whole transaction, which is why flush_pending looks at
    // autocommit again before its own rollback.
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    failed(rc);
    return false;
  }
  {
    std::lock_guard lock(sync_mutex_);
    unsynced_ = true;
  }
  return true;
}

// The rows kept while writes failed, oldest first, in one commit. Runs
// begun meanwhile get their ids here; the rows after their beginning follow.
bool Journal::flush_pending() {
  // All or nothing: a failure leaves pending_ as it was, and the next write tries the whole
  // backlog again.
  if (pending_.empty()) return true;
  if (!exec(db_, "BEGIN IMMEDIATE")) {
    failed(sqlite3_errcode(db_));
    return false;
  }
  // Kept apart from provisional_ until the commit, as a rollback would make these ids void. If run
  // -3 is inserted as 42, its queued polls find 42 here, and later calls with -3 find it in
  // provisional_.
  std::map<qint64, qint64> begun;  // provisional id -> id, from this commit
  std::vector<std::pair<qint64, bool>> held;
  // In one transaction the rows' own commits are no commits at all.
  for (const Pending& row : pending_) {
    qint64 run = written_id(row.run);
    if (row.run < 0 && run == 0 && begun.count(row.run)) run = begun[row.run];
    if (row.kind != Pending::Begin && run == 0) continue;  // its beginning gave way
    qint64 id = 0;
    if (!write_one(row, run, &id, &held)) {
      if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
      return false;
    }
    if (row.kind == Pending::Begin) begun[row.run] = id;
  }
  exec(db_, "PRAGMA synchronous=FULL");
  const bool ok = exec(db_, "COMMIT");
  exec(db_, "PRAGMA synchronous=NORMAL");
  if (!ok) {
    failed(sqlite3_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    return false;
  }
  for (const auto& [provisional, id] : begun) provisional_[provisional] = id;
  apply_holds(held);
  pending_.clear();
  written();
  return true;
}

// Reports only the change from failing to working, not every success. Coming from the public
// methods, the callback runs with mutex_ held.
void Journal::written() {
  if (!failing_) return;
  failing_ = false;
  if (on_writes_resumed) on_writes_resumed();
}

// Only the first failure of a spell is reported. The low byte is the primary code, so extended
// forms of SQLITE_FULL are recognised too.
void Journal::failed(int code) {
  if (failing_) return;
  failing_ = true;
  const QString why = (code & 0xff) == SQLITE_FULL
                          ? QCoreApplication::translate("pq::journal", "磁盘已满")
                          : QString::fromUtf8(sqlite3_errstr(code));
  if (on_writes_failing) on_writes_failing(why);
}

}  // namespace pq::journal

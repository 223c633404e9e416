// Changes to a whole run the user asks for: told of, taken up again, deleted.
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "journal/journal_sql.h"
#include "journal/run_locks.h"

namespace pq::journal {

namespace {

// Every table that names a run: a run is deleted from each.
const char* const kRunTables[] = {"polls", "record_blocks", "captures", "poll_minutes",
                                  "run_marks"};

}  // namespace

void Journal::mark_noticed(qint64 run) {
  std::lock_guard guard(mutex_);
  if (read_only_) return;
  Query q(db_, "UPDATE runs SET noticed=1 WHERE id=?");
  q.bind(1, run);
  q.done();
}

bool Journal::reopen_run(qint64 run) {
  std::lock_guard guard(mutex_);
  if (read_only_ || run <= 0 || live(run)) return false;
  if (locks_ && !locks_->hold(run)) return false;
  Query q(db_, "UPDATE runs SET end_ms=NULL, clean=0, polls=NULL, gaps=NULL WHERE id=?");
  q.bind(1, run);
  q.done();
  return true;
}

bool Journal::delete_run(qint64 run) {
  std::lock_guard guard(mutex_);
  if (read_only_ || live(run)) return false;
  // Every table that may name the run is there to be cleared.
  if (!exec(db_, kAdditions) || !exec(db_, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const char* table : kRunTables) {
    const QByteArray sql = QByteArray("DELETE FROM ") + table + " WHERE run=?";
    Query q(db_, sql.constData());
    q.bind(1, run);
    ok = ok && q.done() == SQLITE_DONE;
  }
  Query q(db_, "DELETE FROM runs WHERE id=?");
  q.bind(1, run);
  ok = ok && q.done() == SQLITE_DONE;
  if (ok && exec(db_, "COMMIT")) return true;
  exec(db_, "ROLLBACK");
  return false;
}

}  // namespace pq::journal

// Marks of a run: numbers a consumer of the run keeps beside it.
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "journal/journal_sql.h"

namespace pq::journal {

std::optional<qint64> Journal::mark(qint64 run, const QString& key) {
  std::lock_guard guard(mutex_);
  // A file no writer of this program opened yet has no table: no marks.
  Query q(db_, "SELECT value FROM run_marks WHERE run=? AND key=?");
  if (!q.ok()) return std::nullopt;
  q.bind(1, run);
  q.bind(2, key);
  if (!q.row()) return std::nullopt;
  return q.integer(0);
}

bool Journal::set_mark(qint64 run, const QString& key, qint64 value) {
  std::lock_guard guard(mutex_);
  if (read_only_ || !exec(db_, kAdditions)) return false;
  Query q(db_,
          "INSERT INTO run_marks(run, key, value) VALUES(?, ?, ?)"
          " ON CONFLICT(run, key) DO UPDATE SET value=excluded.value");
  if (!q.ok()) return false;
  q.bind(1, run);
  q.bind(2, key);
  q.bind(3, value);
  return q.done() == SQLITE_DONE;
}

}  // namespace pq::journal

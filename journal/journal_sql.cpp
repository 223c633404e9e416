/*
 * Runs one-off SQL on a given connection and hands each outcome back to the caller, who decides
 * what a failure means.
 */
#include "journal/journal_sql.h"

namespace pq::journal {

QString sqlite_text(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A query without rows is no failure: it gives the fallback with *code at SQLITE_OK.
qint64 query_int(sqlite3* db, const char* sql, qint64 fallback, int* code) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  qint64 value = fallback;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      value = sqlite3_column_int64(st, 0);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  if (code) *code = rc;
  return value;
}

// NORMAL comes back even when the step fails, so later commits do not wait for the disk.
int step_synced(sqlite3* db, Query& q) {
  exec(db, "PRAGMA synchronous=FULL");
  const int rc = q.done();
  exec(db, "PRAGMA synchronous=NORMAL");
  return rc;
}

}  // namespace pq::journal

// What the journal's own files share about SQLite: running statements, and
// the limits on times and minutes its tables are read with. Not for users of
// the journal (journal/journal.h).
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <algorithm>

namespace pq::journal {

// The writer's statements, prepared once and kept while the journal lives.
enum Statement { kInsertPoll, kInsertBlock, kInsertCapture, kInsertMinute, kStatementCount };

constexpr qint64 kMinuteMs = 60000;

constexpr qint64 minute_of(qint64 t_ms) {
  return t_ms >= 0 ? t_ms / kMinuteMs : -(-(t_ms + 1) / kMinuteMs) - 1;
}

// Polls are read within about 8900 years of 1970: a time beyond is no poll's
// (a file from elsewhere) and is passed over like a poll with broken values,
// so that what reads the polls can take differences of their times.
constexpr qint64 kTimeLimitMs = qint64(1) << 48;
constexpr qint64 from_limited(qint64 from_ms) { return std::max(from_ms, -kTimeLimitMs); }
constexpr qint64 to_limited(qint64 to_ms) { return std::min(to_ms, kTimeLimitMs + 1); }
static_assert(kTimeLimitMs == 281474976710656);  // as runs() spells it

QString sqlite_text(sqlite3* db);

bool exec(sqlite3* db, const char* sql);

// One query's single integer, or `fallback` (with *code set) when it fails.
qint64 query_int(sqlite3* db, const char* sql, qint64 fallback, int* code = nullptr);

// Holds a prepared statement for one use.
struct Query {
  sqlite3_stmt* st = nullptr;
  Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Query() { sqlite3_finalize(st); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  bool ok() const { return st != nullptr; }
  int rc = SQLITE_OK;  // the last step's result
  bool row() {
    rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    return rc == SQLITE_ROW;
  }
  int done() { return st ? sqlite3_step(st) : SQLITE_ERROR; }
  void bind(int i, qint64 v) { sqlite3_bind_int64(st, i, v); }
  void bind(int i, const QString& v) {
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, const QByteArray& v) {
    sqlite3_bind_blob(st, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  qint64 integer(int c) const { return sqlite3_column_int64(st, c); }
  bool null(int c) const { return sqlite3_column_type(st, c) == SQLITE_NULL; }
  QString text(int c) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
  }
  QByteArray blob(int c) const {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                      sqlite3_column_bytes(st, c));
  }
  // The blob's bytes without a copy, valid until the next step.
  const void* blob_data(int c) const { return sqlite3_column_blob(st, c); }
  int bytes(int c) const { return sqlite3_column_bytes(st, c); }
};

// Runs `q` as a commit that reaches the disk before it returns.
int step_synced(sqlite3* db, Query& q);

}  // namespace pq::journal

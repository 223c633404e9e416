#include "journal/journal_schema.h"

#include <QCoreApplication>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "journal/journal.h"
#include "journal/journal_sql.h"

namespace pq::journal {

namespace {

// The table of runs as this program makes it.
const char* const kRunsTable =
    "CREATE TABLE runs("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  kind TEXT NOT NULL,"
    "  start_ms INTEGER NOT NULL,"
    "  utc_offset_s INTEGER NOT NULL,"
    "  end_ms INTEGER,"
    "  clean INTEGER NOT NULL DEFAULT 0,"
    "  address INTEGER,"
    "  line TEXT,"
    "  baud INTEGER,"
    "  identity TEXT,"
    "  program_version TEXT,"
    // Counted when the run ends; a run that never ended is counted when read.
    "  polls INTEGER,"
    "  gaps INTEGER,"
    // The user was told that the run did not end cleanly.
    "  noticed INTEGER NOT NULL DEFAULT 0,"
    // The file was looked through after the run was found unfinished.
    "  checked INTEGER NOT NULL DEFAULT 0);";

// The tables beside it, unchanged since the first format.
const char* const kKeptTables =
    // One row per poll; v holds the 27 values, NULL for a failed poll.
    "CREATE TABLE polls(run INTEGER NOT NULL, t INTEGER NOT NULL, v BLOB);"
    "CREATE INDEX polls_by_run ON polls(run, t);"
    "CREATE TABLE record_blocks("
    "  run INTEGER NOT NULL,"
    "  first_record INTEGER NOT NULL,"
    "  count INTEGER NOT NULL,"
    "  raw BLOB NOT NULL,"
    "  PRIMARY KEY(run, first_record)) WITHOUT ROWID;"
    "CREATE TABLE captures("
    "  id INTEGER PRIMARY KEY,"
    "  run INTEGER NOT NULL,"
    "  t INTEGER NOT NULL,"
    "  what TEXT NOT NULL,"
    "  payload BLOB NOT NULL);"
    "CREATE INDEX captures_by_run ON captures(run);"
    // Each minute's least and greatest values (27 float32 each) of a run's
    // good polls: a long trend is drawn from these.
    "CREATE TABLE poll_minutes("
    "  run INTEGER NOT NULL,"
    "  minute INTEGER NOT NULL,"
    "  n INTEGER NOT NULL,"
    "  lo BLOB NOT NULL,"
    "  hi BLOB NOT NULL,"
    "  PRIMARY KEY(run, minute)) WITHOUT ROWID;";

// 2 -> 3: runs begun together as one carry the same group text.
const char* const kGroupColumn = "ALTER TABLE runs ADD COLUMN run_group TEXT;";

// A new journal: the current schema at once.
const std::string kSchema = std::string(kRunsTable) + kKeptTables + kGroupColumn;

// Each step brings a file from version (index + 1) to version (index + 2).
// A new schema adds its step here, changes kSchema and raises kSchemaVersion.
const std::string kMigrations[] = {
    // 1 -> 2: run ids are never used again (a deleted run's id given to a new
    // run inherited whatever still named it), and a crashed run's file check
    // is remembered. SQLite adds AUTOINCREMENT only to a new table: the runs
    // are copied over. Rows of runs deleted by earlier programs (which forgot
    // poll_minutes) go.
    "ALTER TABLE runs RENAME TO runs_1;" + std::string(kRunsTable) +
        "INSERT INTO runs(id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud,"
        "  identity, program_version, polls, gaps, noticed)"
        "  SELECT id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud,"
        "  identity, program_version, polls, gaps, noticed FROM runs_1;"
        "DROP TABLE runs_1;"
        "DELETE FROM polls WHERE run NOT IN (SELECT id FROM runs);"
        "DELETE FROM record_blocks WHERE run NOT IN (SELECT id FROM runs);"
        "DELETE FROM captures WHERE run NOT IN (SELECT id FROM runs);"
        "DELETE FROM poll_minutes WHERE run NOT IN (SELECT id FROM runs);",
    kGroupColumn,
};
static_assert(std::size(kMigrations) == kSchemaVersion - 1);

}  // namespace

// Tables added within a version: no older program of that version reads or
// misses them, so the file keeps its version and older programs sharing it
// go on using it (a raised version would have them set it aside). Made by a
// writer when it first needs them, never on opening: a file is changed only
// once it is known to be a usable journal. A reader copes without them.
const char* const kAdditions =
    // Generic marks of a run by key: how far some consumer of the run got
    // (a feed's last pushed poll time per target). Never names a domain.
    "CREATE TABLE IF NOT EXISTS run_marks("
    "  run INTEGER NOT NULL,"
    "  key TEXT NOT NULL,"
    "  value INTEGER NOT NULL,"
    "  PRIMARY KEY(run, key)) WITHOUT ROWID;";

namespace {

// Every table and column the program reads and writes.
const char* const kTables[] = {
    "SELECT id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud, identity,"
    " program_version, polls, gaps, noticed FROM runs",
    "SELECT run, t, v FROM polls",
    "SELECT run, first_record, count, raw FROM record_blocks",
    "SELECT id, run, t, what, payload FROM captures",
    "SELECT run, minute, n, lo, hi FROM poll_minutes",
};

// The write-ahead log is a lasting mode of the file, set once by whoever
// comes first; a program that finds another changing it waits its turn.
int enter_wal(sqlite3* db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    QByteArray mode;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK && mode == "wal") return SQLITE_OK;
    const bool busy = rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    if (!busy || std::chrono::steady_clock::now() > deadline)
      return rc == SQLITE_OK ? SQLITE_BUSY : rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool damage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

Verdict verdict_of(int code) {
  if ((code & 0xff) == SQLITE_NOTADB) return Verdict::NotADatabase;
  if ((code & 0xff) == SQLITE_CORRUPT) return Verdict::Damaged;
  return Verdict::Unopenable;
}

QString verdict_text(Verdict v, int version) {
  switch (v) {
    case Verdict::NotADatabase:
      return QCoreApplication::translate("pq::journal", "不是测量日志文件");
    case Verdict::Damaged:
      return QCoreApplication::translate("pq::journal", "文件已损坏");
    case Verdict::Newer:
      return QCoreApplication::translate("pq::journal", "由更新版本的程序写入（格式%1）")
          .arg(version);
    default:
      return QString();
  }
}

bool foreign(sqlite3* db, int version, int* code) {
  if (version < 0) return true;
  if (version == 0) return query_int(db, "SELECT count(*) FROM sqlite_schema", 0, code) > 0;
  for (const char* sql : kTables) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
      if (code) *code = rc;
      return !damage(rc);
    }
  }
  return false;
}

Settled settle(sqlite3* db) {
  Settled s;
  const auto refuse = [&](int code, bool roll_back) {
    s.verdict = verdict_of(code);
    s.detail = sqlite_text(db);
    if (roll_back && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    return s;
  };
  // Within the caller's transaction: the version, and whether the file is a
  // journal of ours at all. False (the transaction ended, `s` saying why)
  // when it cannot be used as it is.
  const auto ours = [&] {
    int code = SQLITE_OK;
    s.version = static_cast<int>(query_int(db, "PRAGMA user_version", -1, &code));
    if (code == SQLITE_OK && s.version > kSchemaVersion)
      s.verdict = Verdict::Newer;
    else if (code == SQLITE_OK && foreign(db, s.version, &code))
      s.verdict = Verdict::NotADatabase;
    else if (code != SQLITE_OK)
      refuse(code, false);
    if (s.verdict == Verdict::Usable) return true;
    exec(db, "ROLLBACK");
    return false;
  };
  // A look first that changes nothing: a file that is not ours is left
  // exactly as it was (the write-ahead mode is written into the file).
  exec(db, "BEGIN");
  if (!ours()) return s;
  exec(db, "COMMIT");
  if (const int rc = enter_wal(db); rc != SQLITE_OK) return refuse(rc, false);
  exec(db, "PRAGMA synchronous=NORMAL");
  if (!exec(db, "BEGIN IMMEDIATE")) return refuse(sqlite3_errcode(db), false);
  if (!ours()) return s;
  if (s.version == kSchemaVersion) {
    exec(db, "COMMIT");
    return s;
  }
  if (s.version == 0 && !exec(db, kSchema.c_str())) return refuse(sqlite3_errcode(db), true);
  for (int v = s.version; v >= 1 && v < kSchemaVersion; ++v)
    if (!exec(db, kMigrations[v - 1].c_str())) return refuse(sqlite3_errcode(db), true);
  const QByteArray set = "PRAGMA user_version=" + QByteArray::number(kSchemaVersion);
  if (!exec(db, set.constData()) || !exec(db, "COMMIT")) return refuse(sqlite3_errcode(db), true);
  return s;
}

}  // namespace pq::journal

#include "journal/journal.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace pq::journal {

namespace {

// Each step brings a file from version (index) to version (index + 1).
// A new schema adds its step here and raises kSchemaVersion.
const char* const kMigrations[] = {
    // 0 -> 1: the first journal.
    "CREATE TABLE runs("
    "  id INTEGER PRIMARY KEY,"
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
    "  noticed INTEGER NOT NULL DEFAULT 0);"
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
    "  PRIMARY KEY(run, minute)) WITHOUT ROWID;",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

enum Statement { kInsertPoll, kInsertBlock, kInsertCapture, kInsertMinute, kStatementCount };

constexpr qint64 kMinuteMs = 60000;

qint64 minute_of(qint64 t_ms) {
  return t_ms >= 0 ? t_ms / kMinuteMs : -(-(t_ms + 1) / kMinuteMs) - 1;
}

// More rows than a file can hold: a count beyond it was not written by us.
constexpr qint64 kMaxFileRows = qint64(1) << 48;

// Polls are read within about 8900 years of 1970: a time beyond is no poll's
// (a file from elsewhere) and is passed over like a poll with broken values,
// so that what reads the polls can take differences of their times.
constexpr qint64 kTimeLimitMs = qint64(1) << 48;
qint64 from_limited(qint64 from_ms) { return std::max(from_ms, -kTimeLimitMs); }
qint64 to_limited(qint64 to_ms) { return std::min(to_ms, kTimeLimitMs + 1); }
static_assert(kTimeLimitMs == 281474976710656);  // as runs() spells it

QString sqlite_text(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One query's single integer, or `fallback` (with *code set) when it fails.
qint64 query_int(sqlite3* db, const char* sql, qint64 fallback, int* code = nullptr) {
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

// Holds a prepared statement for one use.
struct Query {
  sqlite3_stmt* st = nullptr;
  Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Query() { sqlite3_finalize(st); }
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
};

// Why a file cannot be used as it is; empty when it can.
enum class Verdict { Usable, NotADatabase, Damaged, Newer, Unopenable };

struct Opened {
  sqlite3* db = nullptr;
  Verdict verdict = Verdict::Usable;
  int version = 0;
  QString detail;
};

Opened open_file(const QString& path, const OpenOptions& options) {
  Opened o;
  const QByteArray vfs = options.vfs.toUtf8();
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &o.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 vfs.isEmpty() ? nullptr : vfs.constData());
  if (rc != SQLITE_OK) {
    o.verdict = Verdict::Unopenable;
    o.detail = o.db ? sqlite_text(o.db) : QString::fromUtf8(sqlite3_errstr(rc));
    return o;
  }
  sqlite3_busy_timeout(o.db, 5000);
  int code = SQLITE_OK;
  o.version = static_cast<int>(query_int(o.db, "PRAGMA user_version", -1, &code));
  if (code == SQLITE_NOTADB) {
    o.verdict = Verdict::NotADatabase;
  } else if (code == SQLITE_CORRUPT) {
    o.verdict = Verdict::Damaged;
  } else if (code != SQLITE_OK) {
    o.verdict = Verdict::Unopenable;
    o.detail = sqlite_text(o.db);
  } else if (o.version > kSchemaVersion) {
    o.verdict = Verdict::Newer;
  }
  return o;
}

// A result that says the file itself is damaged (not the disk or the folder).
bool damage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

// Every table and column the program reads and writes.
const char* const kTables[] = {
    "SELECT id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud, identity,"
    " program_version, polls, gaps, noticed FROM runs",
    "SELECT run, t, v FROM polls",
    "SELECT run, first_record, count, raw FROM record_blocks",
    "SELECT id, run, t, what, payload FROM captures",
    "SELECT run, minute, n, lo, hi FROM poll_minutes",
};

// A file of this program that is not empty yet holds no runs table (or a
// foreign database) is not a journal; nor is one of a negative version, nor
// one of a version of ours without the tables and columns of the journal.
// *code: the look at its schema failed so (a damaged file is no foreign one).
bool foreign(sqlite3* db, int version, int* code = nullptr) {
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

// *code: the failing step's result.
bool migrate(sqlite3* db, int from, QString* error, int* code) {
  const auto failed = [&](bool roll_back) {
    *error = sqlite_text(db);
    *code = sqlite3_errcode(db);
    if (roll_back) exec(db, "ROLLBACK");
    return false;
  };
  for (int v = from; v < kSchemaVersion; ++v) {
    if (!exec(db, "BEGIN IMMEDIATE")) return failed(false);
    const QByteArray set = "PRAGMA user_version=" + QByteArray::number(v + 1);
    if (!exec(db, kMigrations[v]) || !exec(db, set.constData())) return failed(true);
    if (!exec(db, "COMMIT")) return failed(true);
  }
  return true;
}

// Moves a file that cannot be used out of the way, with its write-ahead log;
// an older set-aside file gives way to this newer one.
bool set_aside(const QString& path, QString* aside) {
  *aside = path + QStringLiteral(".damaged");
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(*aside + QLatin1String(suffix));
  if (!QFile::rename(path, *aside)) return false;
  if (QFile::exists(path + QStringLiteral("-wal")))
    QFile::rename(path + QStringLiteral("-wal"), *aside + QStringLiteral("-wal"));
  QFile::remove(path + QStringLiteral("-shm"));
  return true;
}

QString verdict_text(Verdict v, int version) {
  switch (v) {
    case Verdict::NotADatabase:
      return QStringLiteral("不是测量日志文件");
    case Verdict::Damaged:
      return QStringLiteral("文件已损坏");
    case Verdict::Newer:
      return QStringLiteral("由更新版本的程序写入（格式%1）").arg(version);
    default:
      return QString();
  }
}

void put_f32(char* p, float f) {
  quint32 bits;
  std::memcpy(&bits, &f, 4);
  qToLittleEndian(bits, p);
}

}  // namespace

QString default_journal_path() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/pqdesk/journal.sqlite");
}

QByteArray pack_values(const std::vector<double>& values) {
  QByteArray blob(kPollValues * 4, '\0');
  for (int i = 0; i < kPollValues && i < static_cast<int>(values.size()); ++i)
    put_f32(blob.data() + 4 * i, static_cast<float>(values[static_cast<std::size_t>(i)]));
  return blob;
}

bool unpack_values(const QByteArray& blob, float* out) {
  if (blob.size() != kPollValues * 4) return false;
  for (int i = 0; i < kPollValues; ++i) {
    const quint32 bits = qFromLittleEndian<quint32>(blob.constData() + 4 * i);
    std::memcpy(out + i, &bits, 4);
  }
  return true;
}

QDateTime RunSummary::start_local() const {
  return QDateTime::fromMSecsSinceEpoch(start_ms, Qt::OffsetFromUTC, utc_offset_s);
}

qint64 RunSummary::kept_values() const {
  return kind == kRecords ? records : polls * kPollValues + captures;
}

Journal::Journal(sqlite3* db, QString path, OpenOptions options)
    : db_(db), path_(std::move(path)), options_(std::move(options)) {
  statements_.assign(kStatementCount, nullptr);
  exec(db_, "PRAGMA wal_autocheckpoint=0");
  syncer_ = std::thread([this] { sync_loop(); });
}

Journal::~Journal() {
  flush_minute();
  {
    std::lock_guard lock(sync_mutex_);
    stopping_ = true;
  }
  sync_wake_.notify_all();
  syncer_.join();
  for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
  // The last connection to close checkpoints the log into the file and syncs it.
  sqlite3_close_v2(db_);
}

std::unique_ptr<Journal> Journal::open(const QString& path, QString* note, QString* error,
                                       const OpenOptions& options) {
  if (note) note->clear();
  QDir().mkpath(QFileInfo(path).absolutePath());
  for (int attempt = 0; attempt < 2; ++attempt) {
    Opened o = open_file(path, options);
    Verdict verdict = o.verdict;
    int code = SQLITE_OK;
    if (verdict == Verdict::Usable && foreign(o.db, o.version, &code))
      verdict = Verdict::NotADatabase;
    if (verdict == Verdict::Usable && damage(code)) verdict = Verdict::Damaged;
    QString why;
    if (verdict == Verdict::Usable) {
      exec(o.db, "PRAGMA journal_mode=WAL");
      exec(o.db, "PRAGMA synchronous=NORMAL");
      if (!migrate(o.db, o.version, &why, &code)) {
        sqlite3_close_v2(o.db);
        // A file that cannot take the schema cannot be written at all:
        // set aside when it is damaged, refused when the disk is at fault.
        if (!damage(code)) {
          if (error) *error = QStringLiteral("测量日志 %1 无法写入：%2").arg(path, why);
          return nullptr;
        }
        verdict = Verdict::Damaged;
      }
    } else {
      sqlite3_close_v2(o.db);
    }
    if (verdict == Verdict::Usable) {
      auto journal = std::unique_ptr<Journal>(new Journal(o.db, path, options));
      // After a crash the file is looked through once before it is trusted.
      const auto last = journal->last_unclean_run({});
      const QString found = last ? journal->check(true) : QStringLiteral("ok");
      if (found == QLatin1String("ok")) return journal;
      journal.reset();
      verdict = Verdict::Damaged;
    }
    if (verdict == Verdict::Unopenable) {
      if (error) *error = QStringLiteral("测量日志 %1 无法打开：%2").arg(path, o.detail);
      return nullptr;
    }
    QString aside;
    if (!set_aside(path, &aside)) {
      if (error) *error = QStringLiteral("测量日志 %1 无法使用，也无法改名保存。").arg(path);
      return nullptr;
    }
    if (note)
      *note = QStringLiteral("测量日志 %1 %2，已改名为 %3 保存，并新建了日志。")
                  .arg(path, verdict_text(verdict, o.version), aside);
  }
  if (error) *error = QStringLiteral("测量日志 %1 无法新建。").arg(path);
  return nullptr;
}

sqlite3_stmt* Journal::statement(int which, const char* sql) {
  sqlite3_stmt*& st = statements_[static_cast<std::size_t>(which)];
  if (!st) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  return st;
}

qint64 Journal::begin_run(const RunStart& s) {
  // Whatever waits in memory belongs to an earlier run: try it first.
  if (failing_ && !flush_pending()) return 0;
  Query q(db_,
          "INSERT INTO runs(kind, start_ms, utc_offset_s, address, line, baud, identity,"
          " program_version) VALUES(?,?,?,?,?,?,?,?)");
  q.bind(1, s.kind);
  q.bind(2, s.start.toMSecsSinceEpoch());
  q.bind(3, static_cast<qint64>(s.start.offsetFromUtc()));
  q.bind(4, static_cast<qint64>(s.address));
  q.bind(5, s.line);
  q.bind(6, static_cast<qint64>(s.baud));
  q.bind(7, s.identity);
  q.bind(8, s.program_version);
  const int rc = q.done();
  if (rc != SQLITE_DONE) {
    failed(rc);
    return 0;
  }
  written();
  return sqlite3_last_insert_rowid(db_);
}

bool Journal::append_poll(qint64 run, const QDateTime& time, const std::vector<double>& values) {
  if (run <= 0) return false;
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
  if (run <= 0) return false;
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
  if (run <= 0) return false;
  Pending p;
  p.kind = Pending::Capture;
  p.run = run;
  p.t = time.toMSecsSinceEpoch();
  p.text = what;
  p.blob = payload;
  return write(std::move(p));
}

void Journal::note_minute(qint64 run, qint64 t_ms, const std::vector<double>& values) {
  const qint64 minute = minute_of(t_ms);
  if (minute_.run != run || minute_.minute != minute) {
    flush_minute();
    minute_.run = run;
    minute_.minute = minute;
    minute_.n = 0;
  }
  for (int i = 0; i < kPollValues; ++i) {
    const float f = i < static_cast<int>(values.size())
                        ? static_cast<float>(values[static_cast<std::size_t>(i)])
                        : 0.0f;
    minute_.lo[i] = minute_.n == 0 ? f : std::min(minute_.lo[i], f);
    minute_.hi[i] = minute_.n == 0 ? f : std::max(minute_.hi[i], f);
  }
  ++minute_.n;
}

void Journal::flush_minute() {
  if (minute_.n == 0) return;
  Pending p;
  p.kind = Pending::Minute;
  p.run = minute_.run;
  p.a = minute_.minute;
  p.b = minute_.n;
  p.blob.resize(2 * kPollValues * 4);
  for (int i = 0; i < kPollValues; ++i) {
    put_f32(p.blob.data() + 4 * i, minute_.lo[i]);
    put_f32(p.blob.data() + 4 * (kPollValues + i), minute_.hi[i]);
  }
  minute_.n = 0;
  minute_.run = 0;
  write(std::move(p));
}

void Journal::end_run(qint64 run, bool clean, const QDateTime& time) {
  if (run <= 0) return;
  if (minute_.run == run) flush_minute();
  Pending p;
  p.kind = Pending::End;
  p.run = run;
  p.t = time.toMSecsSinceEpoch();
  p.a = clean ? 1 : 0;
  write(std::move(p));
}

bool Journal::write(Pending row) {
  if (failing_ && !flush_pending()) {
    if (pending_.size() >= kPendingLimit) pending_.pop_front();
    pending_.push_back(std::move(row));
    return false;
  }
  if (write_one(row)) {
    written();
    return true;
  }
  pending_.push_back(std::move(row));
  return false;
}

// One row in its own commit. A commit that comes a sync interval after the
// last synced one is synced (synchronous=FULL syncs the log at commit).
bool Journal::write_one(const Pending& row) {
  sqlite3_stmt* st = nullptr;
  switch (row.kind) {
    case Pending::Poll:
      st = statement(kInsertPoll, "INSERT INTO polls(run, t, v) VALUES(?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, row.run);
      sqlite3_bind_int64(st, 2, row.t);
      if (row.blob.isEmpty())
        sqlite3_bind_null(st, 3);
      else
        sqlite3_bind_blob(st, 3, row.blob.constData(), static_cast<int>(row.blob.size()),
                          SQLITE_STATIC);
      break;
    case Pending::Block:
      st = statement(kInsertBlock,
                     "INSERT OR REPLACE INTO record_blocks(run, first_record, count, raw)"
                     " VALUES(?,?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, row.run);
      sqlite3_bind_int64(st, 2, row.a);
      sqlite3_bind_int64(st, 3, row.b);
      sqlite3_bind_blob(st, 4, row.blob.constData(), static_cast<int>(row.blob.size()),
                        SQLITE_STATIC);
      break;
    case Pending::Capture: {
      st = statement(kInsertCapture, "INSERT INTO captures(run, t, what, payload) VALUES(?,?,?,?)");
      if (!st) break;
      sqlite3_bind_int64(st, 1, row.run);
      sqlite3_bind_int64(st, 2, row.t);
      const QByteArray what = row.text.toUtf8();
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
      sqlite3_bind_int64(st, 1, row.run);
      sqlite3_bind_int64(st, 2, row.a);
      sqlite3_bind_int64(st, 3, row.b);
      sqlite3_bind_blob(st, 4, row.blob.constData(), kPollValues * 4, SQLITE_STATIC);
      sqlite3_bind_blob(st, 5, row.blob.constData() + kPollValues * 4, kPollValues * 4,
                        SQLITE_STATIC);
      break;
    case Pending::End: {
      Query q(db_,
              "UPDATE runs SET end_ms=?1, clean=?2,"
              " polls=(SELECT count(v) FROM polls WHERE run=?3),"
              " gaps=(SELECT count(*) - count(v) FROM polls WHERE run=?3) WHERE id=?3");
      q.bind(1, row.t);
      q.bind(2, row.a);
      q.bind(3, row.run);
      exec(db_, "PRAGMA synchronous=FULL");
      const int rc = q.done();
      exec(db_, "PRAGMA synchronous=NORMAL");
      if (rc != SQLITE_DONE) {
        failed(rc);
        return false;
      }
      return true;
    }
  }
  if (!st) {
    failed(sqlite3_errcode(db_));
    return false;
  }
  // No sync here: the log reaches the disk through the syncer's checkpoints.
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) {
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

// Every kSyncIntervalMs with commits behind it: a passive checkpoint on a
// connection of its own, which syncs the log before it copies it into the
// file and syncs the file after (synchronous=NORMAL). The writer never waits
// for the disk; it does not take part in checkpoints (wal_autocheckpoint=0).
void Journal::sync_loop() {
  sqlite3* db = nullptr;
  const QByteArray vfs = options_.vfs.toUtf8();
  if (sqlite3_open_v2(QFile::encodeName(path_).constData(), &db, SQLITE_OPEN_READWRITE,
                      vfs.isEmpty() ? nullptr : vfs.constData()) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return;
  }
  sqlite3_busy_timeout(db, 1000);
  exec(db, "PRAGMA synchronous=NORMAL");
  std::unique_lock lock(sync_mutex_);
  while (!stopping_) {
    sync_wake_.wait_for(lock, std::chrono::milliseconds(kSyncIntervalMs));
    if (!unsynced_) continue;
    unsynced_ = false;
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
  lock.unlock();
  sqlite3_close_v2(db);
}

// The rows kept while writes failed, oldest first, in one commit.
bool Journal::flush_pending() {
  if (pending_.empty()) return true;
  if (!exec(db_, "BEGIN IMMEDIATE")) {
    failed(sqlite3_errcode(db_));
    return false;
  }
  // In one transaction the rows' own commits are no commits at all.
  for (const Pending& row : pending_) {
    if (!write_one(row)) {
      if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
      return false;
    }
  }
  exec(db_, "PRAGMA synchronous=FULL");
  const bool ok = exec(db_, "COMMIT");
  exec(db_, "PRAGMA synchronous=NORMAL");
  if (!ok) {
    failed(sqlite3_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    return false;
  }
  pending_.clear();
  written();
  return true;
}

void Journal::written() {
  if (!failing_) return;
  failing_ = false;
  if (on_writes_resumed) on_writes_resumed();
}

void Journal::failed(int code) {
  if (failing_) return;
  failing_ = true;
  const QString why = (code & 0xff) == SQLITE_FULL ? QStringLiteral("磁盘已满")
                                                   : QString::fromUtf8(sqlite3_errstr(code));
  if (on_writes_failing) on_writes_failing(why);
}

std::vector<RunSummary> Journal::runs() {
  std::vector<RunSummary> list;
  Query q(db_,
          "SELECT id, kind, start_ms, utc_offset_s, end_ms, clean, address, line, baud,"
          " identity, program_version, polls, gaps, noticed,"
          " (SELECT count(*) FROM record_blocks WHERE run=runs.id),"
          " (SELECT total(max(count, 0)) FROM record_blocks WHERE run=runs.id),"
          " (SELECT count(*) FROM captures WHERE run=runs.id),"
          " (SELECT min(t) FROM polls WHERE run=runs.id AND t>=-281474976710656),"
          " (SELECT max(t) FROM polls WHERE run=runs.id AND t<=281474976710656)"
          " FROM runs ORDER BY id");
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
    // Counted when the run ended; counts that cannot be (a file from
    // elsewhere) are counted again like those of a run that never ended.
    const qint64 polls = q.integer(11), gaps = q.integer(12);
    if (q.null(11) || q.null(12) || polls < 0 || gaps < 0 || polls > kMaxFileRows ||
        gaps > kMaxFileRows) {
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
    r.blocks = q.integer(14);
    r.records = q.integer(15);
    r.captures = q.integer(16);
    r.first_ms = q.integer(17);
    r.last_ms = q.integer(18);
    list.push_back(std::move(r));
  }
  return list;
}

std::optional<RunSummary> Journal::run(qint64 id) {
  for (RunSummary& r : runs())
    if (r.id == id) return r;
  return std::nullopt;
}

std::optional<RunSummary> Journal::last_unclean_run(const QStringList& kinds) {
  Query q(db_, "SELECT id, kind, clean, end_ms FROM runs ORDER BY id DESC");
  while (q.row()) {
    if (!kinds.isEmpty() && !kinds.contains(q.text(1))) continue;
    if (q.integer(2) != 0) return std::nullopt;
    const qint64 id = q.integer(0);
    RunSummary r;
    r.id = id;
    if (kinds.isEmpty()) return r;  // the caller wants to know only whether
    return run(id);
  }
  return std::nullopt;
}

bool Journal::read_polls(qint64 run, qint64 from_ms, qint64 to_ms,
                         const std::function<bool(const PollRow&)>& row) {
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
      const void* p = sqlite3_column_blob(q.st, 1);
      const int n = sqlite3_column_bytes(q.st, 1);
      if (n != kPollValues * 4) continue;
      for (int i = 0; i < kPollValues; ++i) {
        quint32 bits = qFromLittleEndian<quint32>(static_cast<const char*>(p) + 4 * i);
        std::memcpy(r.values + i, &bits, 4);
      }
    }
    if (!row(r)) return true;
  }
  return q.rc == SQLITE_DONE;
}

Journal::PollCursor Journal::poll_cursor(qint64 run, qint64 from_ms, qint64 to_ms) {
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
  other.st_ = nullptr;
}

bool Journal::PollCursor::next(PollRow& row) {
  while (st_ && sqlite3_step(st_) == SQLITE_ROW) {
    row.t_ms = sqlite3_column_int64(st_, 0);
    row.gap = sqlite3_column_type(st_, 1) == SQLITE_NULL;
    if (row.gap) {
      std::fill(std::begin(row.values), std::end(row.values), 0.0f);
      return true;
    }
    const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(st_, 1)),
                          sqlite3_column_bytes(st_, 1));
    if (unpack_values(blob, row.values)) return true;
  }
  return false;
}

std::vector<Journal::Band> Journal::decimate(qint64 run, int value, qint64 from_ms, qint64 to_ms,
                                             int columns) {
  std::vector<Band> bands(static_cast<std::size_t>(std::max(columns, 0)),
                          Band{INFINITY, -INFINITY});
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
  auto f32 = [](const void* p) {
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  qint64 raw_from = from_ms;
  // Columns of a minute or more: the whole minutes come from their least and
  // greatest values, the polls only at the edges and after the last minute kept.
  if (span / columns >= kMinuteMs) {
    const qint64 first = minute_of(from_ms) + 1;
    const qint64 last = minute_of(to_ms) - 1;
    qint64 covered = first - 1;
    Query q(db_,
            "SELECT minute, substr(lo, ?1, 4), substr(hi, ?1, 4) FROM poll_minutes"
            " WHERE run=?2 AND minute>=?3 AND minute<=?4 ORDER BY minute");
    q.bind(1, static_cast<qint64>(value * 4 + 1));
    q.bind(2, run);
    q.bind(3, first);
    q.bind(4, last);
    std::vector<qint64> split;  // minutes that straddle two columns: from their polls
    while (q.row()) {
      const qint64 minute = q.integer(0);
      covered = minute;
      if (column(minute * kMinuteMs) != column(minute * kMinuteMs + kMinuteMs - 1)) {
        split.push_back(minute);
        continue;
      }
      if (sqlite3_column_bytes(q.st, 1) != 4 || sqlite3_column_bytes(q.st, 2) != 4) continue;
      add(minute * kMinuteMs, f32(sqlite3_column_blob(q.st, 1)), f32(sqlite3_column_blob(q.st, 2)));
    }
    for (const qint64 minute : split)
      read_polls_into(run, value, minute * kMinuteMs, (minute + 1) * kMinuteMs, add, failed);
    if (covered >= first) {
      // The first partial minute from the polls, then from the end of the last kept one.
      read_polls_into(run, value, from_ms, first * kMinuteMs, add, failed);
      raw_from = (covered + 1) * kMinuteMs;
    }
  }
  read_polls_into(run, value, raw_from, to_ms, add, failed);
  if (span / columns >= kMinuteMs)
    for (Band& b : bands)
      if (b.min > b.max) b.breaks = true;
  return bands;
}

void Journal::read_polls_into(qint64 run, int value, qint64 from_ms, qint64 to_ms,
                              const std::function<void(qint64, float, float)>& add,
                              const std::function<void(qint64)>& failed) {
  if (to_ms <= from_ms) return;
  Query q(db_, "SELECT t, substr(v, ?, 4) FROM polls WHERE run=? AND t>=? AND t<?");
  q.bind(1, static_cast<qint64>(value * 4 + 1));
  q.bind(2, run);
  q.bind(3, from_limited(from_ms));
  q.bind(4, to_limited(to_ms));
  while (q.row()) {
    if (sqlite3_column_type(q.st, 1) == SQLITE_NULL) {
      failed(q.integer(0));
      continue;
    }
    if (sqlite3_column_bytes(q.st, 1) != 4) continue;
    const quint32 bits = qFromLittleEndian<quint32>(sqlite3_column_blob(q.st, 1));
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) add(q.integer(0), f, f);
  }
}

std::vector<RecordBlockRow> Journal::record_blocks(qint64 run) {
  std::vector<RecordBlockRow> blocks;
  Query q(db_,
          "SELECT first_record, count, raw FROM record_blocks WHERE run=? ORDER BY first_record");
  q.bind(1, run);
  while (q.row())
    blocks.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.blob(2)});
  return blocks;
}

std::vector<Capture> Journal::captures(qint64 run) {
  std::vector<Capture> list;
  Query q(db_, "SELECT t, what, payload FROM captures WHERE run=? ORDER BY id");
  q.bind(1, run);
  while (q.row()) list.push_back({q.integer(0), q.text(1), q.blob(2)});
  return list;
}

std::optional<qint64> Journal::find_run_with_capture(const QString& kind, const QString& what,
                                                     const QByteArray& payload) {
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

void Journal::mark_noticed(qint64 run) {
  Query q(db_, "UPDATE runs SET noticed=1 WHERE id=?");
  q.bind(1, run);
  q.done();
}

void Journal::reopen_run(qint64 run) {
  Query q(db_, "UPDATE runs SET end_ms=NULL, clean=0, polls=NULL, gaps=NULL WHERE id=?");
  q.bind(1, run);
  q.done();
}

bool Journal::delete_run(qint64 run) {
  if (!exec(db_, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const char* sql : {"DELETE FROM polls WHERE run=?", "DELETE FROM record_blocks WHERE run=?",
                          "DELETE FROM captures WHERE run=?", "DELETE FROM runs WHERE id=?"}) {
    Query q(db_, sql);
    q.bind(1, run);
    ok = ok && q.done() == SQLITE_DONE;
  }
  if (ok && exec(db_, "COMMIT")) return true;
  exec(db_, "ROLLBACK");
  return false;
}

QString Journal::check(bool quick) {
  Query q(db_, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
  if (!q.ok()) return sqlite_text(db_);
  QStringList found;
  while (q.row()) found << q.text(0);
  if (found.isEmpty()) return sqlite_text(db_);
  return found.join(QLatin1Char('\n'));
}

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
    broken = b.breaks;
  }
  return joins;
}

bool check_file(const QString& path, QString* found) {
  if (!QFileInfo::exists(path)) {
    *found = QStringLiteral("测量日志 %1 不存在").arg(path);
    return false;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    *found = sqlite_text(db);
    sqlite3_close_v2(db);
    return false;
  }
  QStringList lines;
  {
    Query q(db, "PRAGMA integrity_check");
    while (q.row()) lines << q.text(0);
    if (lines.isEmpty()) lines << sqlite_text(db);
  }
  const bool ok = lines == QStringList{QStringLiteral("ok")};
  if (ok) {
    const qint64 version = query_int(db, "PRAGMA user_version", -1);
    if (version < 1 || version > kSchemaVersion || foreign(db, static_cast<int>(version))) {
      lines = QStringList{QStringLiteral("不是本程序的测量日志（格式%1）").arg(version)};
      sqlite3_close_v2(db);
      *found = lines.join(QLatin1Char('\n'));
      return false;
    }
  }
  sqlite3_close_v2(db);
  *found = lines.join(QLatin1Char('\n'));
  return ok;
}

}  // namespace pq::journal

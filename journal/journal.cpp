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
#include <string>
#include <thread>
#include <utility>

#include "journal/run_locks.h"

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

// A new journal: the current schema at once.
const std::string kSchema = std::string(kRunsTable) + kKeptTables;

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
};
static_assert(std::size(kMigrations) == kSchemaVersion - 1);

enum Statement { kInsertPoll, kInsertBlock, kInsertCapture, kInsertMinute, kStatementCount };

// Every table that names a run: a run is deleted from each.
const char* const kRunTables[] = {"polls", "record_blocks", "captures", "poll_minutes"};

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

// Runs `q` as a commit that reaches the disk before it returns.
int step_synced(sqlite3* db, Query& q) {
  exec(db, "PRAGMA synchronous=FULL");
  const int rc = q.done();
  exec(db, "PRAGMA synchronous=NORMAL");
  return rc;
}

// Why a file cannot be used as it is; empty when it can.
enum class Verdict { Usable, NotADatabase, Damaged, Newer, Unopenable };

// A result that says the file itself is damaged (not the disk or the folder).
bool damage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

Verdict verdict_of(int code) {
  if ((code & 0xff) == SQLITE_NOTADB) return Verdict::NotADatabase;
  if ((code & 0xff) == SQLITE_CORRUPT) return Verdict::Damaged;
  return Verdict::Unopenable;
}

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

// What a look at a file found.
struct Settled {
  Verdict verdict = Verdict::Usable;
  int version = 0;
  QString detail;  // why, for a file that cannot be opened or written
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

// Brings an open file to this program's schema, or says why it cannot be
// used. The version is read, and the schema created or migrated, inside one
// write transaction: of programs opening the same file at once, the first
// creates it and the others find it made, never half made.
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

QString run_state_text(const RunSummary& run) {
  if (run.live) return QStringLiteral("进行中");
  return run.clean ? QStringLiteral("是") : QStringLiteral("否");
}

Journal::Journal(sqlite3* db, QString path, OpenOptions options, std::unique_ptr<RunLocks> locks,
                 bool read_only)
    : db_(db),
      path_(std::move(path)),
      options_(std::move(options)),
      locks_(std::move(locks)),
      read_only_(read_only) {
  statements_.assign(kStatementCount, nullptr);
  if (read_only_) return;
  // The syncer's passive checkpoints cannot finish while polls are committed
  // every few milliseconds, and a log that is never checkpointed to its end
  // is never started again: it would grow by megabytes a second at delay 0.
  // So the writer checkpoints it itself, between two commits, once it is
  // this long, and the log restarts from its beginning.
  exec(db_, "PRAGMA wal_autocheckpoint=16384");
  exec(db_, "PRAGMA journal_size_limit=67108864");
  syncer_ = std::thread([this] { sync_loop(); });
}

Journal::~Journal() {
  if (!read_only_) {
    flush_minute();
    {
      std::lock_guard lock(sync_mutex_);
      stopping_ = true;
    }
    sync_wake_.notify_all();
    syncer_.join();
  }
  for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
  // The last connection to close checkpoints the log into the file and syncs it.
  sqlite3_close_v2(db_);
}

std::unique_ptr<Journal> Journal::open(const QString& path, QString* note, QString* error,
                                       const OpenOptions& options) {
  if (note) note->clear();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Held from before the file is looked at: a program that sets a file aside
  // waits for nobody and is waited for by everybody.
  std::unique_ptr<RunLocks> locks = RunLocks::open(path, true);
  if (!locks) {
    if (error)
      *error = QStringLiteral("测量日志 %1 无法打开：%2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return nullptr;
  }
  const QByteArray vfs = options.vfs.toUtf8();
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   vfs.isEmpty() ? nullptr : vfs.constData());
    Settled s;
    if (rc != SQLITE_OK) {
      s.verdict = Verdict::Unopenable;
      s.detail = db ? sqlite_text(db) : QString::fromUtf8(sqlite3_errstr(rc));
    } else {
      sqlite3_busy_timeout(db, 5000);
      s = settle(db);
    }
    if (s.verdict != Verdict::Usable) {
      sqlite3_close_v2(db);
    } else {
      auto journal = std::unique_ptr<Journal>(new Journal(db, path, options, nullptr, false));
      journal->locks_ = std::move(locks);
      // A run found unfinished (its program ended without ending it) has the
      // file looked through once before the file is trusted; live runs are
      // their programs' business.
      std::vector<qint64> unchecked;
      bool listed = true;
      {
        Query q(db, "SELECT id FROM runs WHERE end_ms IS NULL AND checked=0");
        while (q.row())
          if (!journal->live(q.integer(0))) unchecked.push_back(q.integer(0));
        listed = q.rc == SQLITE_DONE;
      }
      const QString found = !listed             ? sqlite_text(db)
                            : unchecked.empty() ? QStringLiteral("ok")
                                                : journal->check(true);
      if (found == QLatin1String("ok")) {
        for (const qint64 id : unchecked) {
          Query q(db, "UPDATE runs SET checked=1 WHERE id=?");
          q.bind(1, id);
          q.done();
        }
        return journal;
      }
      locks = std::move(journal->locks_);
      journal.reset();
      s.verdict = Verdict::Damaged;
    }
    // Not damaged: a disk or folder that will not be written, a file that
    // will not open; nothing is moved for that.
    if (s.verdict == Verdict::Unopenable) {
      if (error) *error = QStringLiteral("测量日志 %1 无法打开：%2").arg(path, s.detail);
      return nullptr;
    }
    // Another program still has it open: to that program the file works, and
    // moving it would leave it writing where nobody looks.
    if (!locks->take_alone()) {
      if (error)
        *error = QStringLiteral("测量日志 %1 %2，且正被其他程序使用，本次不记录测量日志。")
                     .arg(path, verdict_text(s.verdict, s.version));
      return nullptr;
    }
    QString aside;
    const bool moved = set_aside(path, &aside);
    locks->share();
    if (!moved) {
      if (error) *error = QStringLiteral("测量日志 %1 无法使用，也无法改名保存。").arg(path);
      return nullptr;
    }
    if (note)
      *note = QStringLiteral("测量日志 %1 %2，已改名为 %3 保存，并新建了日志。")
                  .arg(path, verdict_text(s.verdict, s.version), aside);
  }
  if (error) *error = QStringLiteral("测量日志 %1 无法新建。").arg(path);
  return nullptr;
}

std::unique_ptr<Journal> Journal::open_read(const QString& path, QString* error,
                                            const OpenOptions& options) {
  const auto refuse = [&](const QString& why) {
    if (error) *error = QStringLiteral("测量日志 %1 %2").arg(path, why);
    return nullptr;
  };
  if (!QFileInfo(path).isFile()) return refuse(QStringLiteral("不存在"));
  // Without a side file nobody has written the journal since it was made:
  // nothing in it is live.
  std::unique_ptr<RunLocks> locks = RunLocks::open(path, false);
  sqlite3* db = nullptr;
  const QByteArray vfs = options.vfs.toUtf8();
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                      vfs.isEmpty() ? nullptr : vfs.constData()) != SQLITE_OK) {
    const QString why = db ? sqlite_text(db) : QString();
    sqlite3_close_v2(db);
    return refuse(QStringLiteral("无法打开：%1").arg(why));
  }
  sqlite3_busy_timeout(db, 5000);
  // One read transaction: a file being made by a writer is seen before or after.
  exec(db, "BEGIN");
  int code = SQLITE_OK;
  const int version = static_cast<int>(query_int(db, "PRAGMA user_version", -1, &code));
  QString why;
  if (code != SQLITE_OK) {
    why = damage(code) ? verdict_text(verdict_of(code), version)
                       : QStringLiteral("无法读取：%1").arg(sqlite_text(db));
  } else if (version > kSchemaVersion) {
    why = verdict_text(Verdict::Newer, version);
  } else if (version < 1 || foreign(db, version, &code)) {
    why = damage(code) ? verdict_text(Verdict::Damaged, version)
                       : verdict_text(Verdict::NotADatabase, version);
  }
  exec(db, "COMMIT");
  if (!why.isEmpty()) {
    sqlite3_close_v2(db);
    return refuse(why);
  }
  return std::unique_ptr<Journal>(new Journal(db, path, options, std::move(locks), true));
}

sqlite3_stmt* Journal::statement(int which, const char* sql) {
  sqlite3_stmt*& st = statements_[static_cast<std::size_t>(which)];
  if (!st) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  return st;
}

qint64 Journal::begin_run(const RunStart& s) {
  std::lock_guard guard(mutex_);
  if (read_only_) return 0;
  Pending p;
  p.kind = Pending::Begin;
  p.t = s.start.toMSecsSinceEpoch();
  p.a = s.start.offsetFromUtc();
  p.b = s.address;
  p.text = s.kind;
  // The rest of the start as one text each: line, baud, identity, version.
  p.blob = QStringList{s.line, QString::number(s.baud), s.identity, s.program_version}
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
  provisional_[p.run] = 0;
  pending_.push_back(std::move(p));
  return pending_.back().run;
}

qint64 Journal::written_id(qint64 run) const {
  if (run > 0) return run;
  const auto it = provisional_.find(run);
  return it == provisional_.end() ? 0 : it->second;
}

void Journal::apply_holds(const std::vector<std::pair<qint64, bool>>& held) {
  if (!locks_) return;
  for (const auto& [id, hold] : held) {
    if (hold)
      locks_->hold(id);
    else
      locks_->release(id);
  }
}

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
  std::lock_guard guard(mutex_);
  if (run == 0 || read_only_) return;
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
    // The oldest rows give way, but never a run's beginning: its rows would
    // have nowhere to go.
    if (pending_.size() >= kPendingLimit) {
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
  pending_.push_back(std::move(row));
  return false;
}

// One row in its own commit. A commit that comes a sync interval after the
// last synced one is synced (synchronous=FULL syncs the log at commit).
bool Journal::write_one(const Pending& row, qint64 run, qint64* begun,
                        std::vector<std::pair<qint64, bool>>* held) {
  sqlite3_stmt* st = nullptr;
  switch (row.kind) {
    case Pending::Begin: {
      Query q(db_,
              "INSERT INTO runs(kind, start_ms, utc_offset_s, address, line, baud, identity,"
              " program_version) VALUES(?,?,?,?,?,?,?,?)");
      const QStringList facts = QString::fromUtf8(row.blob).split(QChar(0));
      q.bind(1, row.text);
      q.bind(2, row.t);
      q.bind(3, row.a);
      q.bind(4, row.b);
      q.bind(5, facts.value(0));
      q.bind(6, facts.value(1).toLongLong());
      q.bind(7, facts.value(2));
      q.bind(8, facts.value(3));
      // Synced at once, as a run's end is: a power cut in the first second of
      // a patrol leaves the run there, if not its polls.
      if (const int rc = step_synced(db_, q); rc != SQLITE_DONE) {
        failed(rc);
        return false;
      }
      const qint64 id = sqlite3_last_insert_rowid(db_);
      if (begun) *begun = id;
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
// file and syncs the file after (synchronous=NORMAL). The writer waits for
// the disk only at a run's beginning and end and in the rare checkpoint of a
// long log.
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

// The rows kept while writes failed, oldest first, in one commit. Runs
// begun meanwhile get their ids here; the rows after their beginning follow.
bool Journal::flush_pending() {
  if (pending_.empty()) return true;
  if (!exec(db_, "BEGIN IMMEDIATE")) {
    failed(sqlite3_errcode(db_));
    return false;
  }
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
  std::lock_guard guard(mutex_);
  return runs_locked();
}

std::vector<RunSummary> Journal::runs_locked() {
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

std::optional<RunSummary> Journal::run(qint64 id) {
  std::lock_guard guard(mutex_);
  for (RunSummary& r : runs_locked())
    if (r.id == id) return r;
  return std::nullopt;
}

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
  std::lock_guard guard(mutex_);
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
  std::lock_guard guard(mutex_);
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
  std::lock_guard guard(mutex_);
  std::vector<RecordBlockRow> blocks;
  Query q(db_,
          "SELECT first_record, count, raw FROM record_blocks WHERE run=? ORDER BY first_record");
  q.bind(1, run);
  while (q.row())
    blocks.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.blob(2)});
  return blocks;
}

std::vector<Capture> Journal::captures(qint64 run) {
  std::lock_guard guard(mutex_);
  std::vector<Capture> list;
  Query q(db_, "SELECT t, what, payload FROM captures WHERE run=? ORDER BY id");
  q.bind(1, run);
  while (q.row()) list.push_back({q.integer(0), q.text(1), q.blob(2)});
  return list;
}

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
  if (!exec(db_, "BEGIN IMMEDIATE")) return false;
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

QString Journal::check(bool quick) {
  std::lock_guard guard(mutex_);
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

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "journal/journal_sql.h"
#include "journal/run_locks.h"

namespace pq::journal {

namespace {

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

}  // namespace

QString default_journal_path() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/pqdesk/journal.sqlite");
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
      *error = QCoreApplication::translate("pq::journal", "测量日志 %1 无法打开：%2")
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
      if (error)
        *error = QCoreApplication::translate("pq::journal", "测量日志 %1 无法打开：%2")
                     .arg(path, s.detail);
      return nullptr;
    }
    // Another program still has it open: to that program the file works, and
    // moving it would leave it writing where nobody looks.
    if (!locks->take_alone()) {
      if (error)
        *error = QCoreApplication::translate(
                     "pq::journal", "测量日志 %1 %2，且正被其他程序使用，本次不记录测量日志。")
                     .arg(path, verdict_text(s.verdict, s.version));
      return nullptr;
    }
    QString aside;
    const bool moved = set_aside(path, &aside);
    locks->share();
    if (!moved) {
      if (error)
        *error =
            QCoreApplication::translate("pq::journal", "测量日志 %1 无法使用，也无法改名保存。")
                .arg(path);
      return nullptr;
    }
    if (note)
      *note = QCoreApplication::translate("pq::journal",
                                          "测量日志 %1 %2，已改名为 %3 保存，并新建了日志。")
                  .arg(path, verdict_text(s.verdict, s.version), aside);
  }
  if (error)
    *error = QCoreApplication::translate("pq::journal", "测量日志 %1 无法新建。").arg(path);
  return nullptr;
}

std::unique_ptr<Journal> Journal::open_read(const QString& path, QString* error,
                                            const OpenOptions& options) {
  const auto refuse = [&](const QString& why) {
    if (error) *error = QCoreApplication::translate("pq::journal", "测量日志 %1 %2").arg(path, why);
    return nullptr;
  };
  if (!QFileInfo(path).isFile())
    return refuse(QCoreApplication::translate("pq::journal", "不存在"));
  // Without a side file nobody has written the journal since it was made:
  // nothing in it is live.
  std::unique_ptr<RunLocks> locks = RunLocks::open(path, false);
  sqlite3* db = nullptr;
  const QByteArray vfs = options.vfs.toUtf8();
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                      vfs.isEmpty() ? nullptr : vfs.constData()) != SQLITE_OK) {
    const QString why = db ? sqlite_text(db) : QString();
    sqlite3_close_v2(db);
    return refuse(QCoreApplication::translate("pq::journal", "无法打开：%1").arg(why));
  }
  sqlite3_busy_timeout(db, 5000);
  // One read transaction: a file being made by a writer is seen before or after.
  exec(db, "BEGIN");
  int code = SQLITE_OK;
  const int version = static_cast<int>(query_int(db, "PRAGMA user_version", -1, &code));
  QString why;
  if (code != SQLITE_OK) {
    why = damage(code)
              ? verdict_text(verdict_of(code), version)
              : QCoreApplication::translate("pq::journal", "无法读取：%1").arg(sqlite_text(db));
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

QString Journal::check(bool quick) {
  std::lock_guard guard(mutex_);
  Query q(db_, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
  if (!q.ok()) return sqlite_text(db_);
  QStringList found;
  while (q.row()) found << q.text(0);
  if (found.isEmpty()) return sqlite_text(db_);
  return found.join(QLatin1Char('\n'));
}

bool check_file(const QString& path, QString* found) {
  if (!QFileInfo::exists(path)) {
    *found = QCoreApplication::translate("pq::journal", "测量日志 %1 不存在").arg(path);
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
      lines =
          QStringList{QCoreApplication::translate("pq::journal", "不是本程序的测量日志（格式%1）")
                          .arg(version)};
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

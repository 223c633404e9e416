// A writing journal's life: the syncer thread started with it and stopped
// with it, which checkpoints the log to the disk while there are commits.
#include <sqlite3.h>

#include <QFile>
#include <chrono>
#include <thread>
#include <utility>

#include "journal/journal.h"
#include "journal/journal_sql.h"
#include "journal/run_locks.h"

namespace pq::journal {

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
    flush_minutes();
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

}  // namespace pq::journal

// A SQLite VFS over the default one that models a disk with a volatile write
// cache, for power-cut tests. Every named file opened through it lives in a
// memory image shared by all the process's connections to that path; reads,
// writes and truncations see only the image, and only xSync puts the image
// on the real file (write, truncate, fsync): what is on the real file is what
// reached the disk. Locks and the shared memory (-shm) are the real file's.
//
// A power cut is per database (its -wal and -journal with it): from then on
// no write, sync or deletion reaches the disk, while the program goes on
// seeing its own writes until it closes.
#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace pq::test {

// Registers the VFS (once) and returns its name.
QString power_cut_vfs();

enum class SyncedFile { Db, Wal, Journal };

// One sync that reached the disk: `began` is when the image was taken (every
// write before it is on the disk), `done` when the fsync returned.
struct DiskSync {
  SyncedFile file = SyncedFile::Db;
  std::chrono::steady_clock::time_point began, done;
};

// `db_path` as SQLite sees it: absolute, without symbolic links.

// Cuts the power of the database's disk and returns the moment; a sync
// under way finishes first, so every sync is wholly before the cut or dropped.
std::chrono::steady_clock::time_point cut_power(const QString& db_path);
// Cuts the power as the `nth` sync of `file` from now begins: that sync and
// all after it are dropped.
void cut_power_on_sync(const QString& db_path, SyncedFile file, int nth);
// When the power went, if it has.
std::optional<std::chrono::steady_clock::time_point> power_cut_at(const QString& db_path);
// The syncs of the database's files that reached the disk, in order.
std::vector<DiskSync> disk_syncs(const QString& db_path);
// The power returns, to be called once the database is closed: its cache is
// gone, its -shm too (shared memory does not outlive a reboot), and the disk
// is as the last syncs left it.
void restore_power(const QString& db_path);

}  // namespace pq::test

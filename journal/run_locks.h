// Who has a journal open and which of its runs are being recorded, told by
// advisory locks on a side file (journal path + "-live") that the system
// releases when a program ends, however it ends (a crash, kill -9).
//
// Open file description locks (fcntl F_OFD_SETLK) on single bytes: byte 0 is
// held shared by every program that has the journal open, byte `id` held
// exclusively by the program recording run `id`. They belong to the open
// file, not the process, so they hold between the threads and connections of
// one program just as between programs, and closing some other descriptor of
// the file does not drop them (as it would a classic POSIX lock). One side
// file rather than a lock file per run: nothing is left to clean up.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <set>

namespace pq::journal {

class RunLocks {
 public:
  // Opens (a writer: creates) the side file of the journal at `path` and
  // holds its share of byte 0. Null when it cannot be had (a reader of a
  // journal that no program writes now: nobody is recording then).
  static std::unique_ptr<RunLocks> open(const QString& journal_path, bool writer);
  ~RunLocks();
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;

  // Whether no other open of the journal exists: byte 0 taken exclusively,
  // kept so until share(). Only then may the file be set aside; programs
  // opening it meanwhile wait.
  bool take_alone();
  void share();

  // Run `id` is being recorded by this program from now on (writers only).
  bool hold(qint64 id);
  void release(qint64 id);
  // Whether some program (this one included) records run `id` now.
  bool live(qint64 id) const;

 private:
  explicit RunLocks(int fd, bool writer) : fd_(fd), writer_(writer) {}
  int fd_;
  bool writer_;
  mutable std::mutex mutex_;
  std::set<qint64> held_;  // runs this program records (a lock of ours does not show as taken)
};

// The side file beside a journal.
QString run_locks_path(const QString& journal_path);

}  // namespace pq::journal

/*
 * Keeps one descriptor on the side file and turns run ids into byte offsets to lock. open takes
 * the shared lock on byte 0, hold and release work on a run's own byte, and live asks both the set
 * of our runs and the system. The mutex keeps that set and the locks in step between threads.
 */
#include "journal/run_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace pq::journal {

namespace {

// Bytes beyond this are no run of ours (a file from elsewhere).
constexpr qint64 kLastLockable = qint64(1) << 62;

bool set_lock(int fd, short type, qint64 at, bool wait = false) {
  // Zeroed because open file description locks require l_pid to be 0. The byte locked may lie past
  // the end of the file, so nothing has to be written.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(at);
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    // A signal can interrupt the call, above all the waiting one; that is no refusal, so it is
    // tried again.
    if (errno != EINTR) return false;
  }
}

// Whether another open file holds byte `at` (ours never shows).
bool taken(int fd, qint64 at) {
  struct flock lock {};
  // Asks as if for an exclusive lock, which conflicts with shared and exclusive holders alike. The
  // system sets F_UNLCK when nothing stands in the way.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(at);
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

QString run_locks_path(const QString& journal_path) {
  return journal_path + QStringLiteral("-live");
}

std::unique_ptr<RunLocks> RunLocks::open(const QString& journal_path, bool writer) {
  const QByteArray name = QFile::encodeName(run_locks_path(journal_path));
  // An exclusive lock needs a descriptor open for writing, hence O_RDWR here and the writer_
  // checks in take_alone and hold.
  const int fd = writer ? ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                        : ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Waits while a program sets the journal aside (a moment).
  if (!set_lock(fd, F_RDLCK, 0, true)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<RunLocks>(new RunLocks(fd, writer));
}

RunLocks::~RunLocks() { ::close(fd_); }  // every lock of ours goes with it

bool RunLocks::take_alone() {
  if (!writer_) return false;
  std::lock_guard lock(mutex_);
  // Turns our own shared lock into an exclusive one without waiting; it fails while another open
  // file still shares byte 0.
  return set_lock(fd_, F_WRLCK, 0);
}

void RunLocks::share() {
  std::lock_guard lock(mutex_);
  set_lock(fd_, F_RDLCK, 0);
}

bool RunLocks::hold(qint64 id) {
  // Id 0 is refused because byte 0 is the lock that says the journal is open.
  if (!writer_ || id <= 0 || id > kLastLockable) return false;
  std::lock_guard lock(mutex_);
  if (!set_lock(fd_, F_WRLCK, id)) return false;
  held_.insert(id);
  return true;
}

void RunLocks::release(qint64 id) {
  std::lock_guard lock(mutex_);
  // Only ids that hold accepted are unlocked, so release(0) cannot drop the share of byte 0.
  // Holding an id twice still takes one release.
  if (held_.erase(id) == 0) return;
  set_lock(fd_, F_UNLCK, id);
}

bool RunLocks::live(qint64 id) const {
  if (id <= 0 || id > kLastLockable) return false;
  std::lock_guard lock(mutex_);
  return held_.count(id) > 0 || taken(fd_, id);
}

}  // namespace pq::journal

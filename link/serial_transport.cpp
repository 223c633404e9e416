/*
 * Shares one descriptor between the link thread and a closer thread. take_stale(), write() and
 * read_some() run between prepare(), which sets in_request_, and finish(), which clears it. While
 * it is set the closer leaves the port alone, which is why those three use fd_ without taking
 * mutex_. Functions ending in _locked expect the caller to hold that mutex.
 */
#include "link/serial_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/port_access.h"
#include "link/serial_line_settings.h"

namespace pq {

namespace {

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

SerialTransport::SerialTransport(PortResolver resolver, int idle_close_ms)
    : resolver_(std::move(resolver)), idle_close_(idle_close_ms) {}

SerialTransport::~SerialTransport() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    close_locked();
  }
  wake_.notify_all();
  // Joined with mutex_ free: the closer needs it to wake, see quitting_ and leave its loop.
  if (closer_.joinable()) closer_.join();
}

bool SerialTransport::is_open() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

bool SerialTransport::prepare(const LinkSettings& settings, QString* error) {
  const QString device = resolver_ ? resolver_(settings.port) : QString();
  if (device.isEmpty()) {
    if (error) *error = QStringLiteral("no serial device for port COM%1").arg(settings.port);
    return false;
  }
  const int baud = settings.baud > 0 ? settings.baud : 9600;
  std::lock_guard lock(mutex_);
  // A kept port is reused only for the same device and rate and with no hang-up, so an unplugged
  // adapter is reopened here rather than failing on the first write.
  if (fd_ >= 0 && (device != device_ || baud != baud_ || hung_up_locked())) close_locked();
  if (fd_ < 0 && !open_locked(device, baud, error)) return false;
  in_request_ = true;
  return true;
}

bool SerialTransport::open_locked(const QString& device, int baud, QString* error) {
  // Undoes a half-done open, so a failure leaves no descriptor and no lock behind. Callers build
  // the reason first, before the close can change errno.
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("cannot open %1: %2").arg(device, why);
    close_locked();
    return false;
  };
  const QString lock_path = serial_lock_file_path(device);
  if (!lock_path.isEmpty()) {
    lock_ = std::make_unique<QLockFile>(lock_path);
    // Zero turns off expiry by age; otherwise the lock of a port held open for long could be taken
    // as stale.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
      lock_.reset();
      return fail(QStringLiteral("the port is in use by another program"));
    }
  }
  fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 && is_access_denied(errno)) {
    const QString user = current_user_name();
    // The error is set and the lock file released before the callback runs. prepare() still holds
    // mutex_, so the callback must not call is_open(), release() or finish() from here.
    fail(port_denied_reason(user));
    if (on_access_denied) on_access_denied(device);
    return false;
  }
  if (fd_ < 0) return fail(system_error());
  if (::ioctl(fd_, TIOCEXCL) != 0 && errno != ENOTTY) return fail(system_error());
  QString why;
  if (!apply_serial_line_settings(fd_, baud, &why)) return fail(why);
  device_ = device;
  baud_ = baud;
  // The new thread blocks on mutex_ until prepare() returns with in_request_ set, so it cannot
  // close the port on an old idle_since_.
  if (!closer_.joinable()) closer_ = std::thread([this] { close_when_idle(); });
  return true;
}

void SerialTransport::close_locked() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
  lock_.reset();  // unlocks
  device_.clear();
  baud_ = 0;
}

bool SerialTransport::hung_up_locked() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

QByteArray SerialTransport::take_stale() {
  QByteArray stale;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) stale.append(buffer, n);
  return stale;
}

bool SerialTransport::write(const QByteArray& frame, QString* error) {
  qsizetype done = 0;
  while (done < frame.size()) {
    // The descriptor is non-blocking, so a frame may go out in parts: if 5 of 8 bytes are taken,
    // the next pass sends the last 3. A full output buffer gets up to 1000 ms to make room.
    const ssize_t n = ::write(fd_, frame.constData() + done, size_t(frame.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd_, POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && ::poll(&p, 1, 1000) > 0 && (p.revents & POLLOUT)) continue;
    if (error) *error = QStringLiteral("cannot write to %1: %2").arg(device_, system_error());
    return false;
  }
  return true;
}

LineRead SerialTransport::read_some(QByteArray& into, int wait_ms) {
  if (fd_ < 0) return LineRead::Lost;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, wait_ms);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return LineRead::Nothing;
  if (ready < 0) return LineRead::Lost;
  bool got = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, n);
      got = true;
      if (size_t(n) < sizeof buffer) break;  // all there was
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // End of file or an error (EIO once the device has gone).
    return got ? LineRead::Bytes : LineRead::Lost;
  }
  if (got) return LineRead::Bytes;
  // Reached when the wake-up brought no bytes; only then does a hang-up count as a lost line, so
  // bytes that did arrive are delivered first.
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? LineRead::Lost : LineRead::Nothing;
}

void SerialTransport::finish(bool line_error) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    in_request_ = false;
    idle_since_ = std::chrono::steady_clock::now();
    if (line_error) close_locked();
    // A closer waiting for its due time finds the later one when it wakes;
    // only one waiting for the request to end needs telling (not every
    // request: a wake-up per request would cost a thread switch each).
    wake = closer_waits_for_request_ && fd_ >= 0;
  }
  if (wake) wake_.notify_all();
}

void SerialTransport::release() {
  std::lock_guard lock(mutex_);
  if (!in_request_) close_locked();
}

void SerialTransport::close_when_idle() {
  std::unique_lock lock(mutex_);
  while (!quitting_) {
    if (fd_ < 0 || in_request_) {
      closer_waits_for_request_ = true;
      wake_.wait(lock);
      closer_waits_for_request_ = false;
      continue;
    }
    // With a 1000 ms limit, a request ending at 0 makes the port due at 1000; if another ends at
    // 600, the wake-up at 1000 finds 1600 and waits again.
    const auto due = idle_since_ + idle_close_;
    if (std::chrono::steady_clock::now() >= due) {
      close_locked();
      continue;
    }
    wake_.wait_until(lock, due);
  }
}

}  // namespace pq

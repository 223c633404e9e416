/*
 * Creates a pseudo-terminal pair and answers RTU requests arriving on its master end. open() has
 * to succeed before make_link(), which links to the device path found there. Incoming bytes pass
 * from on_readable() through the framer and the server to the sender, whose chunks come back
 * through write_out(). Bytes the terminal does not take at once wait in out_ until the write
 * notifier reports room.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/line_speed.h"

namespace pq::sim {

namespace {
// Reads errno, so call it straight after the failing call, before anything else can change the
// value.
QString system_error(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}
}  // namespace

PtyServer::PtyServer(RtuServer& server, std::chrono::milliseconds frame_gap, QObject* parent)
    : QObject(parent),
      server_(server),
      framer_(frame_gap),
      sender_([this](const QByteArray& bytes) { write_out(bytes); }, this) {}

// The notifiers have no parent and are deleted here, before the descriptors they watch are closed.
PtyServer::~PtyServer() {
  remove_link();
  delete read_notifier_;
  delete write_notifier_;
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyServer::open(QString* error) {
  // Non-blocking, because on_readable() reads until the call fails; a blocking master would hang
  // the event loop there.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) return *error = system_error("posix_openpt"), false;
  if (::grantpt(master_) != 0) return *error = system_error("grantpt"), false;
  if (::unlockpt(master_) != 0) return *error = system_error("unlockpt"), false;
  const char* name = ::ptsname(master_);
  if (name == nullptr) return *error = system_error("ptsname"), false;
  device_path_ = QString::fromLocal8Bit(name);

  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) return *error = system_error("open slave"), false;
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) return *error = system_error("tcgetattr"), false;
  ::cfmakeraw(&tio);  // no echo, no line editing: bytes pass unchanged
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return *error = system_error("tcsetattr"), false;

  read_notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
  connect(read_notifier_, &QSocketNotifier::activated, this, &PtyServer::on_readable);
  write_notifier_ = new QSocketNotifier(master_, QSocketNotifier::Write);
  // Off until bytes are left over: a terminal with room is writable nearly all the time and would
  // keep waking the event loop.
  write_notifier_->setEnabled(false);
  connect(write_notifier_, &QSocketNotifier::activated, this, &PtyServer::on_writable);
  return true;
}

bool PtyServer::make_link(const QString& path, QString* error) {
  const QByteArray target = QFile::encodeName(path);
  const QFileInfo info(path);
  // Tested before exists(), which follows the link and reports false for one whose target is gone,
  // such as a leftover from an ended run.
  if (info.isSymLink()) {
    ::unlink(target.constData());
  } else if (info.exists()) {
    *error = QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(path);
    return false;
  }
  if (::symlink(QFile::encodeName(device_path_).constData(), target.constData()) != 0) {
    *error = system_error("symlink");
    return false;
  }
  // Set only once the link is made, so remove_link() has nothing to delete after a failure.
  link_path_ = path;
  return true;
}

void PtyServer::remove_link() {
  if (link_path_.isEmpty()) return;
  const QFileInfo info(link_path_);
  // The path may have been relinked to another device since; such a link is left in place.
  if (info.isSymLink() && info.symLinkTarget() == device_path_)
    ::unlink(QFile::encodeName(link_path_).constData());
  link_path_.clear();
}

void PtyServer::on_readable() {
  char buffer[4096];
  QByteArray bytes;
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<qsizetype>(n));
      continue;
    }
    break;  // EAGAIN: all read; EIO: no client, nothing to do
  }
  if (bytes.isEmpty()) return;
  if (line_baud_ > 0 && client_baud() != line_baud_) return;  // noise at the wrong rate
  sender_.send(server_.on_bytes(framer_, bytes, RtuFramer::Clock::now()).chunks);
}

int PtyServer::client_baud() const {
  // The master sees the line settings the client gave the slave.
  return line_baud(master_);
}

void PtyServer::write_out(const QByteArray& bytes) {
  out_.append(bytes);
  on_writable();
}

void PtyServer::on_writable() {
  while (!out_.isEmpty()) {
    const ssize_t n = ::write(master_, out_.constData(), static_cast<size_t>(out_.size()));
    // A short write keeps the rest in order: if 6 of 10 bytes are taken, the last 4 stay at the
    // front of out_.
    if (n <= 0) break;  // the client is slow: wait until the line drains
    out_.remove(0, static_cast<qsizetype>(n));
  }
  write_notifier_->setEnabled(!out_.isEmpty());
}

}  // namespace pq::sim

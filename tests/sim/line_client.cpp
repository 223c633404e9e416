/*
 * Sends raw frames over a pty or loopback TCP and gathers the answer by polling against one
 * deadline. Both open calls drop the earlier descriptor and leave the new one non-blocking, so one
 * of them must succeed before bytes are written or read. A timeout, an error and a closed peer all
 * look alike in the read calls, as a short or empty result; peer_closed tells the close apart.
 */
#include "line_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>

namespace pq::sim::test {

LineClient::~LineClient() { close(); }

void LineClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LineClient::open_pty(const QString& path) {
  close();
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  termios tio{};
  // A path that opens but is no terminal fails here; its descriptor stays in fd_ until close().
  if (::tcgetattr(fd_, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  ::tcsetattr(fd_, TCSANOW, &tio);
  ::tcflush(fd_, TCIOFLUSH);
  return true;
}

bool LineClient::connect_tcp(quint16 port) {
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  return ::fcntl(fd_, F_SETFL, O_NONBLOCK) == 0;
}

bool LineClient::write(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

QByteArray LineClient::read_until(int count, int timeout_ms) {
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (out.size() < count) {
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[8192];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    // One read takes whatever is waiting, so the result can be longer than `count`.
    out.append(buffer, static_cast<qsizetype>(n));
  }
  return out;
}

QByteArray LineClient::read_for(int ms) { return read_until(1 << 30, ms); }

bool LineClient::peer_closed(int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    // Bytes still waiting are read and discarded, because the end of the stream shows as 0 after
    // them.
    if (::poll(&p, 1, static_cast<int>(timeout_ms - clock.elapsed())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
  }
  return false;
}

QByteArray LineClient::transact(const QByteArray& frame, int expected, int timeout_ms) {
  if (!write(frame)) return {};
  return read_until(expected, timeout_ms);
}

}  // namespace pq::sim::test

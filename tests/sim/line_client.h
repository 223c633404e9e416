// A bare synchronous Modbus master for tests: writes bytes to a pty or a
// TCP connection and collects what comes back, with its own small timeouts.
#pragma once

#include <QByteArray>
#include <QString>

namespace pq::sim::test {

class LineClient {
 public:
  LineClient() = default;
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  bool open_pty(const QString& path);
  bool connect_tcp(quint16 port);
  void close();

  bool write(const QByteArray& bytes);
  // Reads until `count` bytes came or `timeout_ms` passed.
  QByteArray read_until(int count, int timeout_ms);
  // Everything that arrives within `ms`.
  QByteArray read_for(int ms);
  // True when the peer closed the connection within `timeout_ms`.
  bool peer_closed(int timeout_ms);

  // Writes `frame` and waits for `expected` bytes.
  QByteArray transact(const QByteArray& frame, int expected, int timeout_ms = 2000);

 private:
  int fd_ = -1;
};

}  // namespace pq::sim::test

#include "link/tcp_transport.h"

#include <QDeadlineTimer>

#include "link/codec.h"

namespace pq {

TcpTransport::TcpTransport(QObject* parent) : QObject(parent), socket_(this) {
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    // Requests are small and answered one at a time: no Nagle delay.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit connected();
  });
  connect(&socket_, &QTcpSocket::disconnected, this, [this] {
    if (!closing_) emit closed();
  });
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // The peer closing is reported as "closed", not as an error; a wait for a
    // reply that runs out is the request's business, not the connection's.
    if (closing_ || error == QAbstractSocket::RemoteHostClosedError ||
        error == QAbstractSocket::SocketTimeoutError)
      return;
    emit failed(socket_.errorString());
  });
}

bool TcpTransport::prepare(const LinkSettings&, QString* error) {
  if (!is_connected()) {
    if (error) *error = QStringLiteral("the network connection is not up");
    return false;
  }
  return true;
}

AttemptResult TcpTransport::attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                                    const AttemptHooks& hooks) {
  AttemptResult result;
  if (!is_connected()) {
    result.error = QStringLiteral("the network connection is not up");
    return result;
  }
  // A late reply to an earlier request must not settle this one. Bytes still
  // in the operating system's buffer are pulled in first.
  while (socket_.waitForReadyRead(0)) {
  }
  const QByteArray old = socket_.readAll();
  if (hooks.before_write) hooks.before_write(old);

  expected_ = expected_length;
  if (socket_.write(frame) != frame.size()) {
    result.error = socket_.errorString();
    expected_ = 0;
    return result;
  }
  socket_.flush();
  result.sent = true;

  const QDeadlineTimer deadline(timeout_ms);
  auto complete = [&] {
    const qint64 have = socket_.bytesAvailable();
    return expected_ > 0 ? have >= expected_ : have > 0;
  };
  while (!complete() && !deadline.hasExpired() &&
         socket_.state() == QAbstractSocket::ConnectedState) {
    if (hooks.stop && hooks.stop()) {
      result.stopped = true;
      expected_ = 0;
      return result;
    }
    socket_.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), qint64(kStopPollMs))));
  }

  if (!complete()) {
    // Time-out: on the network nothing is waiting in a serial port, so this is
    // always "no reply". The expected length goes back to 0 so that a later
    // request is not held for this one's length.
    result.state = ReplyNone;
    expected_ = 0;
    return result;
  }
  result.bytes = socket_.readAll();
  const int length = expected_ > 0 ? expected_ : int(result.bytes.size());
  expected_ = 0;
  result.state = reply_passes_crc(result.bytes, length) ? ReplyGood : ReplyBad;
  return result;
}

void TcpTransport::connect_to(const QString& host, quint16 port) {
  closing_ = false;
  socket_.abort();
  socket_.connectToHost(host, port);
}

bool TcpTransport::connect_and_wait(const QString& host, quint16 port, int timeout_ms,
                                    QString* error) {
  connect_to(host, port);
  if (socket_.waitForConnected(timeout_ms)) {
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
  }
  if (error) *error = socket_.errorString();
  close();
  return false;
}

void TcpTransport::close() {
  closing_ = true;
  socket_.abort();
  expected_ = 0;
  closing_ = false;
}

bool TcpTransport::is_connected() const {
  return socket_.state() == QAbstractSocket::ConnectedState;
}

}  // namespace pq

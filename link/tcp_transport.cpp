/*
 * Runs one socket both through its signals and by blocking waits inside a request. The flags
 * closing_ and reconnecting_ decide which socket events are passed on as closed() and failed(), so
 * an intended drop or a failed retry stays silent. The peer kept by connect_to() is what
 * reconnect() goes back to; prepare() and write() never connect by themselves.
 */
#include "link/tcp_transport.h"

#include <QElapsedTimer>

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
    if (closing_ || reconnecting_ || error == QAbstractSocket::RemoteHostClosedError ||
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

QByteArray TcpTransport::take_stale() {
  // A late reply to an earlier request must not settle this one. Bytes still
  // in the operating system's buffer are pulled in first.
  while (socket_.waitForReadyRead(0)) {
  }
  return socket_.readAll();
}

bool TcpTransport::write(const QByteArray& frame, QString* error) {
  if (!is_connected()) {
    if (error) *error = QStringLiteral("the network connection is not up");
    return false;
  }
  // This only queues the frame in the socket's buffer; flush() below hands it to the system
  // without waiting for an event loop.
  if (socket_.write(frame) != frame.size()) {
    if (error) *error = socket_.errorString();
    return false;
  }
  socket_.flush();
  return true;
}

LineRead TcpTransport::read_some(QByteArray& into, int wait_ms) {
  // Buffered bytes are handed over before the state is looked at, so a reply that came just before
  // the peer closed is not lost.
  if (socket_.bytesAvailable() == 0) {
    if (socket_.state() != QAbstractSocket::ConnectedState) return LineRead::Lost;
    socket_.waitForReadyRead(wait_ms);
  }
  if (socket_.bytesAvailable() == 0)
    return socket_.state() == QAbstractSocket::ConnectedState ? LineRead::Nothing : LineRead::Lost;
  into += socket_.readAll();
  return LineRead::Bytes;
}

void TcpTransport::connect_to(const QString& host, quint16 port) {
  closing_ = false;
  peer_host_ = host;
  peer_port_ = port;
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
  // Taken before close(), since closing the socket resets its error text.
  if (error) *error = socket_.errorString();
  close();
  return false;
}

// The peer stays remembered, so reconnect() can still bring the line back until forget_peer() is
// called.
void TcpTransport::close() {
  closing_ = true;
  socket_.abort();
  expected_ = 0;
  closing_ = false;
}

bool TcpTransport::reconnect(int timeout_ms, const std::atomic<bool>* stop, QString* error) {
  if (is_connected()) return true;
  if (peer_host_.isEmpty()) {
    if (error) *error = QStringLiteral("the network connection is not up");
    return false;
  }
  // Keeps failed() quiet for the whole try; a success still emits connected().
  reconnecting_ = true;
  connect_to(peer_host_, peer_port_);
  QElapsedTimer waited;
  waited.start();
  while (socket_.state() != QAbstractSocket::ConnectedState &&
         socket_.state() != QAbstractSocket::UnconnectedState && waited.elapsed() < timeout_ms &&
         !(stop && stop->load()))
    socket_.waitForConnected(kStopPollMs);
  reconnecting_ = false;
  if (is_connected()) {
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
  }
  if (error) *error = socket_.errorString();
  // Ends an attempt that is still in progress when the time ran out or stop was set, with no
  // closed() signal.
  closing_ = true;
  socket_.abort();
  closing_ = false;
  return false;
}

bool TcpTransport::is_connected() const {
  return socket_.state() == QAbstractSocket::ConnectedState;
}

}  // namespace pq

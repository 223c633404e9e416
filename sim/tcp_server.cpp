/*
 * Listens on the loopback address and puts a Connection on each accepted socket, all of them
 * sharing one RtuServer. Bytes run from the socket through that connection's own framer into the
 * server, and the chunks that come back go out through its ChunkSender. The request total behind
 * close_after is also kept per connection.
 */
#include "sim/tcp_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "sim/chunk_sender.h"
#include "sim/mbap_framer.h"
#include "sim/rtu_framer.h"

namespace pq::sim {

namespace {

// One client: its own framing state, its own queue of reply pieces.
class Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, RtuServer& server, FaultSwitches& faults,
             std::chrono::milliseconds frame_gap)
      : QObject(socket),
        socket_(socket),
        server_(server),
        faults_(faults),
        framer_(frame_gap),
        sender_([socket](const QByteArray& bytes) { socket->write(bytes); }, this) {
    // A converter forwards bytes as they come: no Nagle delay on the replies.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::on_ready_read);
    // The socket is this object's parent, so its deletion takes the connection, framers and sender
    // along; nothing else has to own them.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

 private:
  void on_ready_read() {
    const QByteArray bytes = socket_->readAll();
    // The bytes are read out first, so input arriving during the close is thrown away and does not
    // reach the model.
    if (closing_) return;
    const ServerReply reply = server_.config().mbap
                                  ? server_.on_mbap_bytes(mbap_framer_, bytes)
                                  : server_.on_bytes(framer_, bytes, RtuFramer::Clock::now());
    sender_.send(reply.chunks);
    requests_ += reply.requests;
    const int close_after = faults_.get().close_after;
    // One read may hold several requests and jump past the limit: with close_after at 2 and three
    // requests at once, all three are handled before the close.
    if (close_after > 0 && requests_ >= close_after) {
      closing_ = true;  // the converter drops the line once this reply is out
      QTcpSocket* socket = socket_;
      sender_.then([socket] { socket->disconnectFromHost(); });
    }
  }

  QTcpSocket* socket_;
  RtuServer& server_;
  FaultSwitches& faults_;
  RtuFramer framer_;
  MbapFramer mbap_framer_;
  ChunkSender sender_;
  long long requests_ = 0;
  bool closing_ = false;
};

}  // namespace

TcpServer::TcpServer(RtuServer& server, FaultSwitches& faults, std::chrono::milliseconds frame_gap,
                     QObject* parent)
    : QObject(parent),
      server_(server),
      faults_(faults),
      frame_gap_(frame_gap),
      listener_(new QTcpServer(this)) {
  connect(listener_, &QTcpServer::newConnection, this, &TcpServer::on_new_connection);
}

bool TcpServer::listen(quint16 port, QString* error) {
  if (listener_->listen(QHostAddress::LocalHost, port)) return true;
  *error = listener_->errorString();
  return false;
}

quint16 TcpServer::port() const { return listener_->serverPort(); }

void TcpServer::on_new_connection() {
  // One signal may stand for several waiting clients, so the queue is emptied until it gives null.
  while (QTcpSocket* socket = listener_->nextPendingConnection())
    new Connection(socket, server_, faults_, frame_gap_);
}

}  // namespace pq::sim

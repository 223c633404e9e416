// RTU frames over a TCP connection to a serial-to-network converter. The
// connection stays up between requests; the request cycle judges the bytes
// (bytes beyond the reply are ignored).
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <atomic>

#include "link/transport.h"

namespace pq {

class TcpTransport final : public QObject, public Transport {
  Q_OBJECT
 public:
  explicit TcpTransport(QObject* parent = nullptr);

  bool is_network() const override { return true; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  QByteArray take_stale() override;
  bool write(const QByteArray& frame, QString* error) override;
  LineRead read_some(QByteArray& into, int wait_ms) override;
  void finish(bool) override { expected_ = 0; }

  // The length of the outstanding request's reply (the keep-alive holds off
  // while it is set); 0 between requests.
  void set_expected_reply_length(int length) override { expected_ = length; }

  void connect_to(const QString& host, quint16 port);
  // For tools without an event loop: connect and wait.
  bool connect_and_wait(const QString& host, quint16 port, int timeout_ms, QString* error);
  void close();
  bool is_connected() const;
  // Connects again to the host and port last asked for, waiting up to
  // `timeout_ms` (less when `stop` is set meanwhile); true at once when the
  // connection is up. A try that fails is no error event: the supervision
  // of the line (link/line_supervisor.h) reports the outage.
  bool reconnect(int timeout_ms, const std::atomic<bool>* stop, QString* error);
  // The user let the connection go: it is not brought back.
  void forget_peer() { peer_host_.clear(); }
  bool has_peer() const { return !peer_host_.isEmpty(); }
  // ExpectedReplyLength of the outstanding read; 0 between requests.
  int expected_reply_length() const { return expected_; }

 signals:
  void connected();
  void closed();
  void failed(const QString& description);

 private:
  QTcpSocket socket_;
  int expected_ = 0;
  bool closing_ = false;
  bool reconnecting_ = false;
  QString peer_host_;
  quint16 peer_port_ = 0;
};

}  // namespace pq

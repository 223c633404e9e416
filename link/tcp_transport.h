// RTU frames over a TCP connection to a serial-to-network converter. The
// connection stays up between requests; a reply is complete when the expected
// number of bytes has arrived (bytes beyond it are ignored).
#pragma once

#include <QObject>
#include <QTcpSocket>

#include "link/transport.h"

namespace pq {

class TcpTransport final : public QObject, public Transport {
  Q_OBJECT
 public:
  explicit TcpTransport(QObject* parent = nullptr);

  bool is_network() const override { return true; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  AttemptResult attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                        const AttemptHooks& hooks) override;
  void finish() override {}

  void connect_to(const QString& host, quint16 port);
  // For tools without an event loop: connect and wait.
  bool connect_and_wait(const QString& host, quint16 port, int timeout_ms, QString* error);
  void close();
  bool is_connected() const;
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
};

}  // namespace pq

// The serial line: the port is opened for each request and closed after it;
// a reply is taken once the receive threshold of bytes is waiting.
#pragma once

#include <QSerialPort>
#include <functional>
#include <memory>

#include "link/transport.h"

namespace pq {

class SerialTransport final : public Transport {
 public:
  // Maps the port number n of COMn to a device path; empty when unknown.
  using PortResolver = std::function<QString(int port)>;
  explicit SerialTransport(PortResolver resolver);
  ~SerialTransport() override;

  bool is_network() const override { return false; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  AttemptResult attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                        const AttemptHooks& hooks) override;
  void finish() override;

 private:
  PortResolver resolver_;
  // Made on first use, on the link thread that uses it.
  std::unique_ptr<QSerialPort> port_;
  int baud_ = 9600;
};

}  // namespace pq

#include "link/serial_transport.h"

#include <QDeadlineTimer>

#include "link/codec.h"

namespace pq {

SerialTransport::SerialTransport(PortResolver resolver) : resolver_(std::move(resolver)) {}

SerialTransport::~SerialTransport() { finish(); }

bool SerialTransport::prepare(const LinkSettings& settings, QString* error) {
  if (!port_) port_ = std::make_unique<QSerialPort>();
  if (port_->isOpen()) port_->close();
  const QString device = resolver_ ? resolver_(settings.port) : QString();
  if (device.isEmpty()) {
    if (error) *error = QStringLiteral("no serial device for port COM%1").arg(settings.port);
    return false;
  }
  port_->setPortName(device);
  baud_ = settings.baud > 0 ? settings.baud : 9600;
  return true;
}

AttemptResult SerialTransport::attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                                       const AttemptHooks& hooks) {
  AttemptResult result;
  if (!port_) {
    result.error = QStringLiteral("the serial port was not prepared");
    return result;
  }
  if (!port_->isOpen()) {
    if (!port_->open(QIODevice::ReadWrite)) {
      result.error =
          QStringLiteral("cannot open %1: %2").arg(port_->portName(), port_->errorString());
      return result;
    }
    // "<baud>,n,8,1"
    if (!port_->setBaudRate(baud_) || !port_->setDataBits(QSerialPort::Data8) ||
        !port_->setParity(QSerialPort::NoParity) || !port_->setStopBits(QSerialPort::OneStop) ||
        !port_->setFlowControl(QSerialPort::NoFlowControl)) {
      result.error = QStringLiteral("cannot set line settings on %1: %2")
                         .arg(port_->portName(), port_->errorString());
      port_->close();
      return result;
    }
  }
  // Bytes left from an earlier exchange are not this request's reply.
  port_->waitForReadyRead(0);
  const QByteArray old = port_->readAll();
  port_->clear(QSerialPort::Input);
  if (hooks.before_write) hooks.before_write(old);

  if (port_->write(frame) != frame.size() || !port_->waitForBytesWritten(timeout_ms)) {
    result.error =
        QStringLiteral("cannot write to %1: %2").arg(port_->portName(), port_->errorString());
    return result;
  }
  result.sent = true;

  const QDeadlineTimer deadline(timeout_ms);
  while (port_->bytesAvailable() < expected_length && !deadline.hasExpired()) {
    if (hooks.stop && hooks.stop()) {
      result.stopped = true;
      return result;
    }
    const int slice = int(qBound<qint64>(1, deadline.remainingTime(), qint64(kStopPollMs)));
    if (!port_->waitForReadyRead(slice)) {
      if (port_->error() != QSerialPort::NoError && port_->error() != QSerialPort::TimeoutError)
        break;
    }
  }
  const qint64 waiting = port_->bytesAvailable();
  if (waiting >= expected_length && waiting > 0) {
    // Data received: everything waiting is the reply, tested over its whole length.
    result.bytes = port_->readAll();
    result.state = reply_passes_crc(result.bytes) ? ReplyGood : ReplyBad;
  } else if (waiting > 0) {
    // Time-out with some bytes waiting (an exception reply, a cut reply).
    result.bytes = port_->readAll();
    result.state = ReplyBad;
  } else {
    result.state = ReplyNone;
  }
  return result;
}

void SerialTransport::finish() {
  if (port_ && port_->isOpen()) port_->close();
}

}  // namespace pq

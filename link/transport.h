// A line to the instrument: bytes out, bytes in. How long to wait and what
// the bytes mean is the request cycle's business (link/reply_wait.h), the
// same for every line.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "link/link_types.h"

namespace pq {

// Longest single wait between looks at the stop flag.
constexpr int kStopPollMs = 20;

// What one wait for bytes brought.
enum class LineRead {
  Bytes,        // bytes were appended
  Nothing,      // the wait ran out without a byte
  ParityError,  // the port reported a parity error (its bytes stay in the port)
  Lost,         // the line went away (device gone, connection closed)
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual bool is_network() const = 0;
  // Before the attempts of a request: the line is made ready for these
  // settings (the serial port is opened, or kept open when it already is
  // open with them). False with `error` set when it cannot be.
  virtual bool prepare(const LinkSettings& settings, QString* error) = 0;
  // The length of the reply the request expects (the network keeps it for
  // the keep-alive's sake, see TcpTransport).
  virtual void set_expected_reply_length(int) {}
  // Bytes still waiting from an earlier exchange: taken off the line and
  // returned, so that they are not read as this request's reply.
  virtual QByteArray take_stale() = 0;
  // Writes the whole frame; false with `error` set when it cannot.
  virtual bool write(const QByteArray& frame, QString* error) = 0;
  // Waits up to `wait_ms` for bytes and appends whatever has arrived to `into`.
  virtual LineRead read_some(QByteArray& into, int wait_ms) = 0;
  // After the request. `line_error`: the line misbehaved, so a serial port
  // is closed and the next request opens it afresh.
  virtual void finish(bool line_error) = 0;
  // Lets the line go now (the serial port is closed; the network connection
  // is the main window's and stays).
  virtual void release() {}
};

}  // namespace pq

// A line to the instrument. One attempt of a request: drop stale bytes, write
// the frame, wait until the reply settles or the reply timer runs out.
#pragma once

#include <QByteArray>
#include <QString>

#include "link/link_types.h"

namespace pq {

struct AttemptResult {
  ReplyState state = ReplyNone;
  QByteArray bytes;       // what was read into the receive buffer
  bool sent = false;      // false: a platform call failed before the frame went out
  QString error;          // why, when not sent
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual bool is_network() const = 0;
  // Before the attempts of a request: the serial port is closed and given its
  // number and line settings.
  virtual bool prepare(const LinkSettings& settings, QString* error) = 0;
  // One attempt. `expected_length` is the receive threshold of the serial
  // port, or on the network the byte count that makes the reply (0: take
  // whatever arrives first). Stale bytes are dropped before the write and
  // handed to `stale` for the trace.
  virtual AttemptResult attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                                QByteArray* stale) = 0;
  // After the request: the serial port is closed.
  virtual void finish() = 0;
};

}  // namespace pq

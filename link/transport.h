// A line to the instrument. One attempt of a request: drop stale bytes, write
// the frame, wait until the reply settles or the reply timer runs out.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "link/link_types.h"

namespace pq {

struct AttemptResult {
  ReplyState state = ReplyNone;
  QByteArray bytes;      // what was read into the receive buffer
  bool sent = false;     // false: a platform call failed before the frame went out
  bool stopped = false;  // the wait was given up because the work is being stopped
  QString error;         // why, when not sent
};

// What an attempt tells the request cycle while it runs, and asks of it.
struct AttemptHooks {
  // Just before the frame goes out, with the stale bytes that were dropped:
  // the trace stamps the frame with the moment it is sent, not when the wait ends.
  std::function<void(const QByteArray& stale)> before_write;
  // Polled while waiting for the reply; true gives up the wait.
  std::function<bool()> stop;
};

// Longest single wait between looks at the stop hook.
constexpr int kStopPollMs = 20;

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
  // handed to the hooks for the trace.
  virtual AttemptResult attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                                const AttemptHooks& hooks) = 0;
  // After the request: the serial port is closed.
  virtual void finish() = 0;
};

}  // namespace pq

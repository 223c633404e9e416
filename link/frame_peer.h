// An instrument living in the same process, for the in-process transport:
// the virtual instrument in tests and demos, or a scripted fake peer.
#pragma once

#include <QByteArray>
#include <vector>

namespace pq {

// A piece of what the line carries back, arriving `delay_ms` after the
// previous piece (the first: after the request was written).
struct ReplyChunk {
  int delay_ms = 0;
  QByteArray bytes;
  bool parity_error = false;  // the serial port reports a parity error with these bytes
  // The same delay to the microsecond, from a peer that times the line that
  // finely (a paced line's bytes do not fall on whole milliseconds); -1: delay_ms.
  int delay_us = -1;
  int exact_delay_us() const { return delay_us >= 0 ? delay_us : delay_ms * 1000; }
};

class FramePeer {
 public:
  virtual ~FramePeer() = default;
  // The master wrote these bytes; returns what comes back, in timed pieces
  // (nothing for silence). Called on the link thread, one call per write.
  virtual std::vector<ReplyChunk> on_bytes(const QByteArray& written) = 0;
};

}  // namespace pq

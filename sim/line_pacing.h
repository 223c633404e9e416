// Timing of a reply on the line: the request's own transmission, the
// instrument's turnaround, then the reply at 10 bits per byte, delivered in
// the pieces a receiver would see.
#pragma once

#include <QByteArray>
#include <vector>

#include "link/frame_peer.h"

namespace pq::sim {

struct LineTiming {
  int baud = 0;           // 0: no line time, bytes come at once
  int turnaround_ms = 0;  // from the end of the request to the first reply byte
};

struct ReplyShape {
  int extra_delay_ms = 0;  // added before the first byte
  int split_bytes = 0;     // pieces of this size with a pause between (0: none)
  int split_pause_ms = 0;
  int parity_byte = -1;  // index of a byte flagged with a parity error (-1: none)
};

// Milliseconds that `bytes` take on the line at `baud` (0 at baud 0).
double line_ms(int bytes, int baud);

// The reply to a request of `request_bytes` bytes as timed pieces; each
// piece's delay counts from the previous one (the first's from the request
// being written).
std::vector<ReplyChunk> pace_reply(const QByteArray& reply, int request_bytes,
                                   const LineTiming& timing, const ReplyShape& shape);

}  // namespace pq::sim

#include "sim/line_pacing.h"

#include <algorithm>
#include <cmath>

namespace pq::sim {

namespace {
// On a paced line the receiver sees the reply grow in small pieces.
constexpr int kPacedPieceBytes = 16;
}  // namespace

double line_ms(int bytes, int baud) { return baud > 0 ? bytes * 10.0 * 1000.0 / baud : 0.0; }

std::vector<ReplyChunk> pace_reply(const QByteArray& reply, int request_bytes,
                                   const LineTiming& timing, const ReplyShape& shape) {
  std::vector<ReplyChunk> chunks;
  if (reply.isEmpty()) return chunks;
  // Absolute times in ms from the write of the request; delays are the
  // differences of their rounded values, so no rounding error builds up. The
  // line itself is timed to the microsecond: a whole reply of 113 bytes at
  // 115200 baud ends 10.5 ms after the request, not 11.
  double clock = line_ms(request_bytes, timing.baud) + timing.turnaround_ms + shape.extra_delay_ms;
  long long previous_ms = 0;
  long long previous_us = 0;
  const int piece = shape.split_bytes > 0 ? shape.split_bytes : static_cast<int>(reply.size());
  for (int start = 0; start < reply.size(); start += piece) {
    if (start > 0) clock += shape.split_pause_ms;
    const int end = std::min<int>(start + piece, static_cast<int>(reply.size()));
    const int step = timing.baud > 0 ? kPacedPieceBytes : end - start;
    for (int at = start; at < end; at += step) {
      const int size = std::min(step, end - at);
      clock += line_ms(size, timing.baud);
      const long long due = std::llround(clock);
      const long long due_us = std::llround(clock * 1000);
      ReplyChunk chunk;
      chunk.delay_ms = static_cast<int>(due - previous_ms);
      chunk.delay_us = static_cast<int>(due_us - previous_us);
      chunk.bytes = reply.mid(at, size);
      chunk.parity_error = shape.parity_byte >= at && shape.parity_byte < at + size;
      chunks.push_back(chunk);
      previous_ms = due;
      previous_us = due_us;
    }
  }
  return chunks;
}

}  // namespace pq::sim

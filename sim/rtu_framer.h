// Cuts a byte stream into RTU frames the way a slave on the bus does: the
// function code tells the frame's length, the CRC confirms it, and bytes that
// cannot start a frame are dropped one at a time until the stream is back in
// step. A silence longer than the frame gap ends whatever is pending.
#pragma once

#include <QByteArray>
#include <chrono>
#include <vector>

namespace pq::sim {

class RtuFramer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RtuFramer(std::chrono::milliseconds frame_gap = std::chrono::milliseconds(20))
      : frame_gap_(frame_gap) {}

  // Bytes as they arrived at `now`; returns every complete frame (CRC good,
  // any address) in order.
  std::vector<QByteArray> feed(const QByteArray& bytes, Clock::time_point now);

  // Bytes kept waiting for the rest of a frame.
  const QByteArray& pending() const { return pending_; }
  // Bytes dropped as noise so far.
  long long discarded() const { return discarded_; }

 private:
  std::chrono::milliseconds frame_gap_;
  QByteArray pending_;
  Clock::time_point last_byte_{};
  long long discarded_ = 0;
};

// Length of a request frame for the function at `frame[1]`, CRC included:
// 0 when more bytes are needed to tell, -1 for a function of unknown layout.
int request_length(const QByteArray& frame, int at);

}  // namespace pq::sim

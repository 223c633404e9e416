// The program's own link talking to a virtual instrument in the same
// process, plus small decoding helpers for the tests.
#pragma once

#include <cmath>
#include <memory>

#include "link/codec.h"
#include "link/link_core.h"
#include "link/request_cycle.h"
#include "sim/sim_peer.h"
#include "support/reply_frames.h"

namespace pq::sim::test {

// A clock the test moves by hand.
struct ManualClock {
  double now = 100.0;
  Clock clock() {
    return [this] { return now; };
  }
};

class SimLink {
 public:
  explicit SimLink(SimConfig config = {}) : peer(std::make_shared<SimPeer>(std::move(config))) {
    core.attach_peer(peer);
    core.set_settings(LinkSettings{1, 1, 9600});
  }
  RequestCycle cycle(int timeout_ms = 300) {
    CycleOptions options;
    options.reply_timeout_ms = timeout_ms;
    return RequestCycle(core, options);
  }
  // Everything the instrument sends back for `frame`, timing ignored.
  QByteArray raw(const QByteArray& frame) {
    QByteArray out;
    for (const ReplyChunk& c : peer->on_bytes(frame)) out += c.bytes;
    return out;
  }

  std::shared_ptr<SimPeer> peer;
  LinkCore core;
};

using pq::test::exception_reply;

inline QByteArray write_frame(int address, int first, const QByteArray& data) {
  QByteArray f;
  f.append(char(address));
  f.append(char(0x10));
  f.append(char(first >> 8));
  f.append(char(first & 0xFF));
  f.append(char(0));
  f.append(char(data.size() / 2));
  f.append(char(data.size()));
  f.append(data);
  append_crc(f);
  return f;
}

inline QByteArray page_word_frame(std::int32_t word, int address = 1) {
  return write_frame(address, 0, long_to_bytes(word));
}

// Byte-sum checksum check of one record at `at` in `buffer`.
inline bool record_checksum_ok(const QByteArray& buffer, int at, int size) {
  std::int32_t sum = 0;
  for (int i = 0; i < size - 4; ++i) sum += static_cast<std::uint8_t>(buffer[at + i]);
  return sum == bytes_to_long(buffer, 0, at + size - 4);
}

}  // namespace pq::sim::test

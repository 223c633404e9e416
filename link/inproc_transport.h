// A line to an instrument in the same process (the virtual instrument or a
// scripted peer). It behaves like the serial line: the reply is taken once
// the receive threshold of bytes has arrived, and the time-out reads whatever
// is waiting.
#pragma once

#include <memory>

#include "link/frame_peer.h"
#include "link/transport.h"

namespace pq {

class InProcessTransport final : public Transport {
 public:
  explicit InProcessTransport(std::shared_ptr<FramePeer> peer);

  bool is_network() const override { return false; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  AttemptResult attempt(const QByteArray& frame, int expected_length, int timeout_ms,
                        const AttemptHooks& hooks) override;
  void finish() override {}

 private:
  std::shared_ptr<FramePeer> peer_;
};

}  // namespace pq

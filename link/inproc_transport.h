// A line to an instrument in the same process (the virtual instrument or a
// scripted peer). The peer's reply pieces arrive at their times after the
// write, as they would on a serial line; pieces of an earlier reply still on
// their way when the next frame is written are dropped with that request.
#pragma once

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "link/frame_peer.h"
#include "link/transport.h"

namespace pq {

class InProcessTransport final : public Transport {
 public:
  explicit InProcessTransport(std::shared_ptr<FramePeer> peer);

  bool is_network() const override { return false; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  QByteArray take_stale() override { return {}; }
  bool write(const QByteArray& frame, QString* error) override;
  LineRead read_some(QByteArray& into, int wait_ms) override;
  void finish(bool) override {}

 private:
  std::shared_ptr<FramePeer> peer_;
  // The reply in flight: pieces with their arrival, in ms after the write.
  struct Arrival {
    qint64 at_ms;
    ReplyChunk chunk;
  };
  std::vector<Arrival> in_flight_;
  std::size_t next_ = 0;
  QElapsedTimer since_write_;
};

}  // namespace pq

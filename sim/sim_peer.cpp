/*
 * Wraps one server and its model behind a mutex and feeds written bytes through the framer that
 * the mbap setting selects.
 */
#include "sim/sim_peer.h"

namespace pq::sim {

// The server holds references to the model and the switches, so both must exist before it.
SimPeer::SimPeer(SimConfig config)
    : model_(std::make_unique<RegisterModel>(config.model)),
      server_(std::make_unique<RtuServer>(*model_, faults_, config.server, config.model.seed)) {
  faults_.set(config.faults);
}

std::vector<ReplyChunk> SimPeer::on_bytes(const QByteArray& written) {
  std::lock_guard lock(mutex_);
  if (server_->config().mbap) return server_->on_mbap_bytes(mbap_framer_, written).chunks;
  return server_->on_bytes(framer_, written, RtuFramer::Clock::now()).chunks;
}

long long SimPeer::request_count() const {
  std::lock_guard lock(mutex_);
  return server_->request_count();
}

}  // namespace pq::sim

// The virtual instrument inside the test process: the link's in-process
// transport writes to it on the link thread while the test flips faults or
// looks at the model from its own thread.
#pragma once

#include <memory>
#include <mutex>

#include "link/frame_peer.h"
#include "sim/faults.h"
#include "sim/register_model.h"
#include "sim/rtu_framer.h"
#include "sim/rtu_server.h"

namespace pq::sim {

struct SimConfig {
  ModelConfig model;
  ServerConfig server;
  FaultSettings faults;
};

class SimPeer : public FramePeer {
 public:
  explicit SimPeer(SimConfig config = {});

  std::vector<ReplyChunk> on_bytes(const QByteArray& written) override;

  FaultSettings faults() const { return faults_.get(); }
  void set_faults(const FaultSettings& settings) { faults_.set(settings); }
  template <typename Change>
  void update_faults(Change change) {
    faults_.update(change);
  }

  // Runs `look(model)` while the link cannot touch the model.
  template <typename Look>
  auto with_model(Look look) {
    std::lock_guard lock(mutex_);
    return look(*model_);
  }

  long long request_count() const;
  FaultTally fault_tally() const {
    std::lock_guard lock(mutex_);
    return server_->fault_tally();
  }

  // See RtuServer::set_answer_log; called on the link's thread.
  void set_answer_log(RtuServer::AnswerLog log) {
    std::lock_guard lock(mutex_);
    server_->set_answer_log(std::move(log));
  }

 private:
  mutable std::mutex mutex_;
  FaultSwitches faults_;
  std::unique_ptr<RegisterModel> model_;
  std::unique_ptr<RtuServer> server_;
  RtuFramer framer_;
  MbapFramer mbap_framer_;  // ServerConfig::mbap
};

}  // namespace pq::sim

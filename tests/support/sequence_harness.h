// Runs a sequence directly on the test's own thread, no link thread, against
// the virtual instrument in this process, with a scripted prompter. A test
// stops a sequence by setting `stop` from a view call or a prompter answer.
#pragma once

#include <atomic>
#include <memory>

#include "link/link_core.h"
#include "link/sequence.h"
#include "sim/sim_peer.h"
#include "support/scripted_prompter.h"

namespace pq::test {

class SequenceHarness {
 public:
  explicit SequenceHarness(sim::SimConfig config = {}, LinkSettings settings = {1, 1, 9600})
      : instrument(std::make_shared<sim::SimPeer>(std::move(config))) {
    link.attach_peer(instrument);
    link.set_settings(settings);
    link.set_stop_flag(&stop);
  }

  // Runs `sequence` to its end; the stop flag is cleared first.
  void run(Sequence& sequence) {
    stop.store(false);
    SequenceContext context(link, prompter, stop);
    sequence.run(context);
  }

  // Requests the instrument has seen (answered or not).
  long long requests() const { return instrument->request_count(); }

  std::shared_ptr<sim::SimPeer> instrument;
  LinkCore link;
  ScriptedPrompter prompter;
  std::atomic<bool> stop{false};
};

}  // namespace pq::test

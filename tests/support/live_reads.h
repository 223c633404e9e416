// A sequence that reads the live block `count` times, as a patrol's polls
// do: traffic for the windows that watch the line.
#pragma once

#include "link/request_cycle.h"
#include "link/sequence.h"

namespace pq::test {

class Reads : public Sequence {
 public:
  Reads(int count, CycleOptions options) : count_(count), options_(options) {}
  void run(SequenceContext& context) override {
    RequestCycle link(context.link(), options_);
    for (int i = 0; i < count_ && !context.stop_requested(); ++i)
      link.TX(256, ValueKind::Float32, 54);
  }

 private:
  int count_;
  CycleOptions options_;
};

}  // namespace pq::test

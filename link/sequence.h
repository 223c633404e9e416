// A sequence is a piece of linear link work (a poll, an acquisition, a
// download, a parameter transfer) that runs on the link thread. It talks to
// the instrument through the link, to the user through the prompter, and
// checks the stop flag between requests.
#pragma once

#include <atomic>

#include "link/link_core.h"
#include "link/prompter.h"

namespace pq {

class SequenceContext {
 public:
  SequenceContext(LinkCore& link, Prompter& prompter, const std::atomic<bool>& stop)
      : link_(link), prompter_(prompter), stop_(stop) {}
  LinkCore& link() { return link_; }
  Prompter& prompter() { return prompter_; }
  bool stop_requested() const { return stop_.load(); }

 private:
  LinkCore& link_;
  Prompter& prompter_;
  const std::atomic<bool>& stop_;
};

class Sequence {
 public:
  virtual ~Sequence() = default;
  virtual void run(SequenceContext& context) = 0;
};

}  // namespace pq

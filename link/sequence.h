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

  // A sequence with a soft stop of its own says so and looks at
  // soft_stop_requested() between its steps: a soft stop lets the step under
  // way finish. Any other sequence is stopped through the link's stop flag.
  virtual bool stops_softly() const { return false; }
  // Any thread.
  void request_soft_stop() { soft_stop_.store(true); }
  bool soft_stop_requested() const { return soft_stop_.load(); }

 private:
  std::atomic<bool> soft_stop_{false};
};

}  // namespace pq

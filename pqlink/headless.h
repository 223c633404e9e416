// Running a window's sequence without a window: on pqlink's own thread, its
// messages printed on stderr, its questions answered without asking.
#pragma once

#include <QTextStream>
#include <atomic>

#include "link/prompter.h"
#include "link/request_cycle.h"
#include "link/sequence.h"

namespace pq {

// Prints every message and question on `err` ("pqlink: " + text, one line).
// A question is answered `answer` (Cancel unless a verb says otherwise): no
// one is there to retry, and a headless run must end.
class ConsolePrompter : public Prompter {
 public:
  explicit ConsolePrompter(QTextStream& err, PromptAnswer answer = PromptAnswer::Cancel)
      : err_(err), answer_(answer) {}
  PromptAnswer ask(const Prompt& prompt) override;
  void set_answer(PromptAnswer answer) { answer_ = answer; }

 private:
  QTextStream& err_;
  PromptAnswer answer_;
};

// Runs `sequence` to its end on the link of `cycle`, stopped by the link's
// stop flag when it has one.
void run_headless(RequestCycle& cycle, Sequence& sequence, Prompter& prompter);

}  // namespace pq

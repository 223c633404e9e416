#include "pqlink/headless.h"

namespace pq {

PromptAnswer ConsolePrompter::ask(const Prompt& prompt) {
  // The window's texts may end in "\n\r"; one trimmed line here.
  err_ << "pqlink: " << prompt.text.trimmed() << Qt::endl;
  return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : answer_;
}

void run_headless(RequestCycle& cycle, Sequence& sequence, Prompter& prompter) {
  // The link's stop flag, when it has one (pqlink's signals), stops the sequence.
  static const std::atomic<bool> never_stopped{false};
  const std::atomic<bool>* stop = cycle.link().stop_flag();
  SequenceContext context(cycle.link(), prompter, stop ? *stop : never_stopped);
  sequence.run(context);
}

}  // namespace pq

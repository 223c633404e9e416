#include "pqlink/headless.h"

namespace pq {

PromptAnswer ConsolePrompter::ask(const Prompt& prompt) {
  // The window's texts may end in "\n\r"; one trimmed line here.
  err_ << "pqlink: " << prompt.text.trimmed() << Qt::endl;
  return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : answer_;
}

void run_headless(RequestCycle& cycle, Sequence& sequence, Prompter& prompter) {
  static const std::atomic<bool> never_stopped{false};
  SequenceContext context(cycle.link(), prompter, never_stopped);
  sequence.run(context);
}

}  // namespace pq

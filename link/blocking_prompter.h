// A prompter for sequences on the link thread whose boxes are shown by another
// thread (the GUI). ask() hands the prompt over and waits for the answer;
// abort() releases every waiting and future question with Cancel (shut-down).
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "link/prompter.h"

namespace pq {

class BlockingPrompter : public Prompter {
 public:
  // `show` runs on the thread of `context` and must call the given reply
  // function once with the answer (it may do so later, from that thread).
  // `context` must outlive every question. A question asked on the thread of
  // `context` itself is refused (Cancel; OK for an OK box) with an error on
  // the log: that thread would wait for a box only it can show.
  using Show = std::function<void(const Prompt&, std::function<void(PromptAnswer)> reply)>;
  BlockingPrompter(QObject* context, Show show);

  PromptAnswer ask(const Prompt& prompt) override;
  void abort() override;
  void reset();  // accept questions again after abort()

 private:
  QObject* context_;
  Show show_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool aborted_ = false;
  quint64 next_id_ = 0;
  quint64 answered_id_ = 0;
  PromptAnswer answer_ = PromptAnswer::Cancel;
};

}  // namespace pq

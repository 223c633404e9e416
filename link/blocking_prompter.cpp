#include "link/blocking_prompter.h"

#include <QMetaObject>
#include <QThread>

namespace pq {

BlockingPrompter::BlockingPrompter(QObject* context, Show show)
    : context_(context), show_(std::move(show)) {}

PromptAnswer BlockingPrompter::ask(const Prompt& prompt) {
  const PromptAnswer refused =
      prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
  if (context_->thread() == QThread::currentThread()) {
    // The box is shown by this very thread, which would be waiting for its
    // own answer: refuse rather than hang the program.
    qCritical("pqdesk: a question was asked on the thread that shows it and is refused: %s",
              qPrintable(prompt.text));
    return refused;
  }
  quint64 id;
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return refused;
    id = ++next_id_;
  }
  auto reply = [this, id](PromptAnswer answer) {
    std::lock_guard lock(mutex_);
    if (id != next_id_ || answered_id_ == id) return;  // a late answer to an old question
    answered_id_ = id;
    answer_ = answer;
    changed_.notify_all();
  };
  QMetaObject::invokeMethod(
      context_, [this, prompt, reply] { show_(prompt, reply); }, Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return answered_id_ == id || aborted_; });
  if (answered_id_ == id) return answer_;
  return refused;
}

void BlockingPrompter::abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  changed_.notify_all();
}

void BlockingPrompter::reset() {
  std::lock_guard lock(mutex_);
  aborted_ = false;
}

}  // namespace pq

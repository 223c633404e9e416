#include "link/blocking_prompter.h"

#include <QMetaObject>
#include <QThread>

namespace pq {

BlockingPrompter::BlockingPrompter(QObject* context, Show show)
    : context_(context), show_(std::move(show)) {}

PromptAnswer BlockingPrompter::ask(const Prompt& prompt) {
  quint64 id;
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    id = ++next_id_;
  }
  auto reply = [this, id](PromptAnswer answer) {
    std::lock_guard lock(mutex_);
    if (id != next_id_ || answered_id_ == id) return;  // a late answer to an old question
    answered_id_ = id;
    answer_ = answer;
    changed_.notify_all();
  };
  if (context_->thread() == QThread::currentThread()) {
    // Called on the GUI thread itself (tests running a sequence directly).
    show_(prompt, reply);
  } else {
    QMetaObject::invokeMethod(
        context_, [this, prompt, reply] { show_(prompt, reply); }, Qt::QueuedConnection);
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return answered_id_ == id || aborted_; });
  if (answered_id_ == id) return answer_;
  return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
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

// A prompter for tests: records every question and answers from a script
// (then with a default answer).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "link/prompter.h"

namespace pq::test {

class ScriptedPrompter : public Prompter {
 public:
  PromptAnswer ask(const Prompt& prompt) override {
    if (on_ask) on_ask(prompt);
    std::lock_guard lock(mutex_);
    asked_.push_back(prompt);
    if (!answers_.empty()) {
      const PromptAnswer a = answers_.front();
      answers_.pop_front();
      return a;
    }
    return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : fallback_;
  }
  void script(std::initializer_list<PromptAnswer> answers) {
    std::lock_guard lock(mutex_);
    answers_.insert(answers_.end(), answers);
  }
  void set_fallback(PromptAnswer answer) { fallback_ = answer; }
  // Called with each question before it is answered (a test may stop the
  // sequence here).
  std::function<void(const Prompt&)> on_ask;
  std::vector<Prompt> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  QStringList texts() const {
    QStringList out;
    for (const Prompt& p : asked()) out << p.text;
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<PromptAnswer> answers_;
  std::vector<Prompt> asked_;
  PromptAnswer fallback_ = PromptAnswer::Cancel;
};

}  // namespace pq::test

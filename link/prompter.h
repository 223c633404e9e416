// Questions and messages a sequence needs the user to see. The sequence runs on
// the link thread and waits for the answer; the GUI shows the box.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace pq {

enum class PromptButtons { Ok, OkCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Retry };

struct Prompt {
  QString text;
  PromptButtons buttons = PromptButtons::Ok;
  QString title;  // empty: the program's default title; retry questions use "提示"
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptAnswer ask(const Prompt& prompt) = 0;
  // Releases every waiting and later question (shut-down): OK boxes answer OK,
  // questions Cancel.
  virtual void abort() {}

  // A message the user only acknowledges (OK).
  void tell(const QString& text) { ask(Prompt{text, PromptButtons::Ok, {}}); }
  bool confirm(const QString& text) {
    return ask(Prompt{text, PromptButtons::OkCancel, {}}) == PromptAnswer::Ok;
  }
  bool retry(const QString& text) {
    return ask(Prompt{text, PromptButtons::RetryCancel,
                      QCoreApplication::translate("pq::link", "提示")}) == PromptAnswer::Retry;
  }
};

}  // namespace pq

/*
 * Each question handed over by the BlockingPrompter opens a message box whose answer goes back
 * through the reply passed with it. The boxes are held weakly, since they delete themselves on
 * closing.
 */
#include "session/gui_prompter.h"

#include <QMessageBox>

#include "session/message_box.h"

namespace pq::app {

GuiPrompter::GuiPrompter(QObject* context, QWidget* window) : window_(window) {
  prompter_ = std::make_unique<BlockingPrompter>(
      context, [this](const Prompt& prompt, std::function<void(PromptAnswer)> reply) {
        if (!window_) {
          reply(prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel);
          return;
        }
        boxes_.removeAll(nullptr);
        boxes_.append(open_message_box(window_, prompt, std::move(reply)));
      });
}

GuiPrompter::~GuiPrompter() { abort(); }

void GuiPrompter::abort() {
  prompter_->abort();
  for (const QPointer<QMessageBox>& box : boxes_) {
    if (!box) continue;
    // Deleting the box still fires its destroyed handler, so its fallback reply comes after the
    // prompter's abort.
    QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
    delete box.data();
  }
  boxes_.clear();
}

}  // namespace pq::app

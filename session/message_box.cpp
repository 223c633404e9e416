/*
 * Builds a non-blocking message box from a prompt and turns its closing into one PromptAnswer. Two
 * handlers, one for finishing and one for destruction, share a flag so that whichever comes first
 * answers and the other stays silent.
 */
#include "session/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "platform/dialogs/message_box.h"

namespace pq::app {

QMessageBox* open_message_box(QWidget* parent, const Prompt& prompt,
                              std::function<void(PromptAnswer)> answered) {
  MessageBoxSpec spec;
  spec.text = prompt.text;
  spec.title = prompt.title;
  QMessageBox::StandardButton fallback = QMessageBox::Ok;
  switch (prompt.buttons) {
    case PromptButtons::Ok:
      break;
    case PromptButtons::OkCancel:
      spec.buttons = QMessageBox::Ok | QMessageBox::Cancel;
      fallback = QMessageBox::Cancel;
      break;
    case PromptButtons::RetryCancel:
      spec.icon = QMessageBox::Question;
      spec.buttons = QMessageBox::Retry | QMessageBox::Cancel;
      fallback = QMessageBox::Cancel;
      break;
  }
  QMessageBox* box = make_message_box(parent, spec);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Answered once: by the button, or Cancel (OK for an OK box) when the box
  // is destroyed unanswered, e.g. with the window it belongs to.
  auto pending = std::make_shared<bool>(bool(answered));
  // The flag starts false when no callback was given, so an empty function is never called. It is
  // cleared before answering, so a callback that destroys the box cannot cause a second answer.
  QObject::connect(box, &QObject::destroyed, [pending, fallback, answered] {
    if (!*pending) return;
    *pending = false;
    answered(fallback == QMessageBox::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel);
  });
  QObject::connect(box, &QMessageBox::finished, box, [box, fallback, answered, pending](int) {
    if (!*pending) return;
    *pending = false;
    QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
    // A box finished without a click on a standard button takes the fallback: OkCancel then
    // answers Cancel, a plain OK box Ok.
    if (button == QMessageBox::NoButton) button = fallback;
    switch (button) {
      case QMessageBox::Ok:
        answered(PromptAnswer::Ok);
        break;
      case QMessageBox::Retry:
        answered(PromptAnswer::Retry);
        break;
      default:
        answered(PromptAnswer::Cancel);
    }
  });
  // Returns at once, so both handlers must be connected by now. The box deletes itself on closing;
  // a caller that keeps the pointer must guard it.
  box->open();
  return box;
}

QMessageBox* open_message(QWidget* parent, const QString& text) {
  return open_message_box(parent, Prompt{text, PromptButtons::Ok, {}});
}

}  // namespace pq::app

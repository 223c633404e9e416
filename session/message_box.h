// Message boxes of the windows. They open without blocking: the answer comes
// back through `answered` once the user has clicked.
#pragma once

#include <QString>
#include <functional>

#include "link/prompter.h"

class QMessageBox;
class QWidget;

namespace pq::app {

QMessageBox* open_message_box(QWidget* parent, const Prompt& prompt,
                              std::function<void(PromptAnswer)> answered = {});

// A plain message with an OK button.
QMessageBox* open_message(QWidget* parent, const QString& text);

}  // namespace pq::app

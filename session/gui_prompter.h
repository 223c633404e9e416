// The questions of a link sequence, shown by the GUI: the sequence waits on
// the link thread while a message box is open over the window that posted it.
#pragma once

#include <QList>
#include <QPointer>
#include <memory>

#include "link/blocking_prompter.h"

class QMessageBox;
class QObject;
class QWidget;

namespace pq::app {

class GuiPrompter {
 public:
  // Boxes open parented to `window`. `context` lives on the GUI thread at
  // least as long as this prompter (the session); a question for a window
  // that is gone answers Cancel (OK for an OK box) at once.
  GuiPrompter(QObject* context, QWidget* window);
  ~GuiPrompter();

  Prompter& prompter() { return *prompter_; }
  QWidget* window() const { return window_; }
  // Releases every waiting question with Cancel and closes the boxes (shut-down).
  void abort();

 private:
  QPointer<QWidget> window_;
  QList<QPointer<QMessageBox>> boxes_;
  std::unique_ptr<BlockingPrompter> prompter_;
};

}  // namespace pq::app

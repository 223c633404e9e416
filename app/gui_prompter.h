// The questions of link sequences, shown by the GUI: the sequence waits on
// the link thread while a message box is open on the window.
#pragma once

#include <QList>
#include <QPointer>
#include <memory>

#include "link/blocking_prompter.h"

class QMessageBox;
class QWidget;

namespace pq::app {

class GuiPrompter {
 public:
  explicit GuiPrompter(QWidget* window);
  ~GuiPrompter();

  Prompter& prompter() { return *prompter_; }
  // Releases every waiting question with Cancel and closes the boxes (shut-down).
  void abort();

 private:
  QPointer<QWidget> window_;
  QList<QPointer<QMessageBox>> boxes_;
  std::unique_ptr<BlockingPrompter> prompter_;
};

}  // namespace pq::app

#include "app/window_openers.h"

#include <QPointer>

#include "harmonics/frm_xb.h"
#include "params/frm_qt.h"
#include "records/frm_data.h"

namespace pq::app {

namespace {

// Shows the window of `slot`, making it first when there is none (it
// deletes itself when closed).
QWidget* show_harmonics(QPointer<harmonics::frm_xb>& slot, Session& session) {
  if (!slot) slot = new harmonics::frm_xb(session);
  slot->showMaximized();
  slot->raise();
  slot->activateWindow();
  return slot;
}

}  // namespace

WindowOpeners make_window_openers(Session& session, QWidget* main_window) {
  auto harmonics_window = std::make_shared<QPointer<harmonics::frm_xb>>();
  WindowOpeners openers;
  openers.parameters = [&session, main_window]() -> QWidget* {
    // Modal to the whole program without a nested event loop: the main
    // window takes no input until the parameter window is closed.
    auto* window = new params::frm_qt(session, main_window);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
  };
  openers.harmonics = [&session, harmonics_window]() -> QWidget* {
    return show_harmonics(*harmonics_window, session);
  };
  openers.records = records::records_window_opener(session);
  return openers;
}

}  // namespace pq::app

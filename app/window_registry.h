// The windows the main window opens, each under a name. An opener returns the
// window it opened or brought forward; the registry notes it with the session
// (modal and not modal alike), so that shut-down closes the windows the most
// recently opened first. A new window is one opener line in
// app/window_openers.cpp and a button (or menu entry) that opens its name.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "session/session.h"

namespace pq::app {

// A window beyond the designed ones: opened by a button of its own below
// "退出" in the main window's control column, shown once its opener is added.
struct ToolWindow {
  QString name;         // the opener's name
  QString caption;      // the button's text and accessible name
  QString object_name;  // the button's objectName
};

class WindowRegistry {
 public:
  using Opener = std::function<QWidget*()>;

  void add(const QString& name, Opener opener) { openers_[name] = std::move(opener); }
  bool has(const QString& name) const { return openers_.contains(name); }

  // Opens the window of `name` and notes it with `session`; null when no
  // window of that name is known or none opened.
  QWidget* open(const QString& name, Session& session) const {
    const auto it = openers_.find(name);
    if (it == openers_.end() || !it->second) return nullptr;
    QWidget* window = it->second();
    session.note_window_opened(window);
    return window;
  }

 private:
  std::map<QString, Opener> openers_;
};

// One window of type W at a time, shown maximized; a second opening brings
// the open one to the front. W(Session&) deletes itself when closed.
template <typename W>
WindowRegistry::Opener single_window(Session& session) {
  auto open = std::make_shared<QPointer<W>>();
  return [&session, open]() -> QWidget* {
    if (!*open) *open = new W(session);
    if (!(*open)->isVisible() || (*open)->isMinimized()) (*open)->showMaximized();
    (*open)->raise();
    (*open)->activateWindow();
    return *open;
  };
}

// A new W(Session&, owner) each time, modal to the whole program without a
// nested event loop: no other window takes input until it is closed.
template <typename W>
WindowRegistry::Opener modal_window(Session& session, QWidget* owner) {
  return [&session, owner]() -> QWidget* {
    auto* window = new W(session, owner);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
  };
}

}  // namespace pq::app

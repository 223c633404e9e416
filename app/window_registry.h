// The windows the main window opens, each under a name. An opener returns the
// window it opened or brought forward; the registry notes it with the session
// (modal and not modal alike), so that shut-down closes the windows the most
// recently opened first. A new window is one row of the table in
// app/window_openers.cpp; a tool window's row gives its button too.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "session/session.h"

namespace pq::app {

// A window beyond the designed ones: opened by a button of its own below
// "退出" in the main window's control column, shown when it has an opener.
struct ToolWindow {
  QString name;         // the opener's name
  QString caption;      // the button's text and accessible name
  QString object_name;  // the button's objectName
};

class WindowRegistry {
 public:
  using Opener = std::function<QWidget*()>;

  void add(const QString& name, Opener opener) { openers_[name] = std::move(opener); }
  // A tool window: the main window gives it a button, in the order added.
  void add_tool(const ToolWindow& tool, Opener opener) {
    tools_.push_back(tool);
    add(tool.name, std::move(opener));
  }
  bool has(const QString& name) const {
    const auto it = openers_.find(name);
    return it != openers_.end() && it->second;
  }
  const std::vector<ToolWindow>& tool_windows() const { return tools_; }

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
  std::vector<ToolWindow> tools_;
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

// How a sequence on the link thread reaches the view it reports to. A channel
// made for a window queues every call to the GUI thread, in order, and drops
// the calls that arrive after the window is gone. A direct channel (tests,
// pqlink) calls the view at once on the sequence's own thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

namespace pq {

template <typename View>
class ViewChannel {
 public:
  // Calls run at once, on whatever thread the sequence runs on.
  explicit ViewChannel(View& view) : view_(&view) {}
  // Calls are queued to the GUI thread and run only while `owner` (the window
  // that holds `view`) exists. Made on the GUI thread.
  ViewChannel(QObject* owner, View& view) : owner_(owner), view_(&view), queued_(true) {}

  // Runs `call(view)`; `call` must own copies of what it hands over.
  template <typename Call>
  void operator()(Call call) const {
    if (!queued_) {
      call(*view_);
      return;
    }
    // The application object outlives every window and the link thread, so
    // the queued call always has a live receiver; the guard is read only on
    // the GUI thread, where the window is destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = owner_, view = view_, call = std::move(call)]() mutable {
          if (owner) call(*view);
        },
        Qt::QueuedConnection);
  }

  bool queued() const { return queued_; }

 private:
  QPointer<QObject> owner_;
  View* view_;
  bool queued_ = false;
};

}  // namespace pq

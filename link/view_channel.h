// How a sequence on the link thread reaches the view it reports to. A channel
// made for a window queues every call to the GUI thread, in order, and drops
// the calls that arrive after the window is gone. A direct channel (tests,
// pqlink) calls the view at once on the sequence's own thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace pq {

template <typename View>
class ViewChannel {
 public:
  // Calls run at once, on whatever thread the sequence runs on.
  explicit ViewChannel(View& view) : view_(&view) {}
  // Calls are queued to the GUI thread and run only while `owner` (the window
  // that holds `view`) exists. Made on the GUI thread.
  ViewChannel(QObject* owner, View& view)
      : owner_(owner), view_(&view), backlog_(std::make_shared<Backlog>()) {}

  // Runs `call(view)`; `call` must own copies of what it hands over.
  template <typename Call>
  void operator()(Call call) const {
    if (!backlog_) {
      call(*view_);
      return;
    }
    // Counted until the queued call has run or was thrown away unrun (the
    // window gone, the application quitting): the token dies with the call.
    {
      std::lock_guard lock(backlog_->mutex);
      ++backlog_->calls;
    }
    std::shared_ptr<void> token(nullptr, [backlog = backlog_](void*) {
      {
        std::lock_guard lock(backlog->mutex);
        --backlog->calls;
      }
      backlog->drained.notify_all();
    });
    // The application object outlives every window and the link thread, so
    // the queued call always has a live receiver; the guard is read only on
    // the GUI thread, where the window is destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = owner_, view = view_, call = std::move(call), token = std::move(token)]() mutable {
          if (owner) call(*view);
        },
        Qt::QueuedConnection);
  }

  // Waits on the sequence's thread until fewer than `calls` queued calls are
  // waiting for the GUI thread, or `give_up()` (asked every few milliseconds:
  // a stop, the shut-down) says so. A sequence that hands over bulky results
  // faster than the window takes them in keeps the window's queue, and each of
  // the GUI thread's turns, short. Returns at once on a direct channel.
  void wait_for_room(int calls, const std::function<bool()>& give_up) const {
    if (!backlog_) return;
    std::unique_lock lock(backlog_->mutex);
    while (backlog_->calls >= calls && !give_up()) {
      backlog_->holding = true;
      backlog_->drained.wait_for(lock, std::chrono::milliseconds(5));
    }
    backlog_->holding = false;
  }

  bool queued() const { return backlog_ != nullptr; }
  // Whether a sequence waits for room now (any thread).
  bool holding_back() const {
    if (!backlog_) return false;
    std::lock_guard lock(backlog_->mutex);
    return backlog_->holding;
  }

 private:
  struct Backlog {
    std::mutex mutex;
    std::condition_variable drained;
    int calls = 0;         // queued, not yet run or thrown away
    bool holding = false;  // a sequence waits in wait_for_room
  };

  QPointer<QObject> owner_;
  View* view_;
  std::shared_ptr<Backlog> backlog_;  // null on a direct channel
};

}  // namespace pq

// Hands the poll's calls from the link thread to a view on the GUI thread,
// each as a queued call; calls for a view that is gone are dropped.
#pragma once

#include <QObject>

#include "live/poll_sequence.h"

namespace pq::app {

class QueuedPollView final : public live::PollView {
 public:
  // `target` lives on the thread of `context` and dies with it.
  QueuedPollView(QObject* context, live::PollView& target) : context_(context), target_(target) {}

  void poll_status(const QString& text) override {
    post([text](live::PollView& v) { v.poll_status(text); });
  }
  void poll_failed(const QString& text) override {
    post([text](live::PollView& v) { v.poll_failed(text); });
  }
  void poll_succeeded(const live::PollResult& result) override {
    post([result](live::PollView& v) { v.poll_succeeded(result); });
  }
  void patrol_armed(bool confirmed) override {
    post([confirmed](live::PollView& v) { v.patrol_armed(confirmed); });
  }

 private:
  template <typename Call>
  void post(Call call) {
    // A queued call dies with its context object, so none reaches a closed window.
    QMetaObject::invokeMethod(
        context_, [target = &target_, call] { call(*target); }, Qt::QueuedConnection);
  }

  QObject* context_;
  live::PollView& target_;
};

}  // namespace pq::app

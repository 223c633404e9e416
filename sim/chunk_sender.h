// Sends timed reply pieces in order on one line, each after its delay, and
// runs an action (such as hanging up) once everything before it has gone.
// Delays count from when the previous piece was due, not from when it went
// out, so a late wake-up does not stretch the reply: like a UART, the line
// catches up. The pieces are timed to the microsecond (a timerfd in the event
// loop): a millisecond timer would end a paced reply up to a millisecond
// later than the wire does.
#pragma once

#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "link/frame_peer.h"

class QSocketNotifier;

namespace pq::sim {

class ChunkSender : public QObject {
  Q_OBJECT

 public:
  using Write = std::function<void(const QByteArray&)>;
  explicit ChunkSender(Write write, QObject* parent = nullptr);
  ~ChunkSender() override;

  void send(const std::vector<ReplyChunk>& chunks);
  void then(std::function<void()> action);
  bool idle() const { return queue_.empty() && !armed_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    std::chrono::microseconds delay{0};
    QByteArray bytes;
    std::function<void()> action;
  };
  void schedule();
  void on_timer();
  void fire();

  Write write_;
  std::deque<Item> queue_;
  int timer_fd_ = -1;
  QSocketNotifier* timer_notifier_ = nullptr;
  bool armed_ = false;
  Clock::time_point last_due_;  // when the piece sent last was due
};

}  // namespace pq::sim

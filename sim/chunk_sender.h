// Sends timed reply pieces in order on one line, each after its delay, and
// runs an action (such as hanging up) once everything before it has gone.
// Delays count from when the previous piece was due, not from when it went
// out, so a late timer does not stretch the reply: like a UART, the line
// catches up.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "link/frame_peer.h"

namespace pq::sim {

class ChunkSender : public QObject {
  Q_OBJECT

 public:
  using Write = std::function<void(const QByteArray&)>;
  explicit ChunkSender(Write write, QObject* parent = nullptr);

  void send(const std::vector<ReplyChunk>& chunks);
  void then(std::function<void()> action);
  bool idle() const { return queue_.empty() && !timer_.isActive(); }

 private:
  struct Item {
    int delay_ms = 0;
    QByteArray bytes;
    std::function<void()> action;
  };
  void schedule();
  void fire();

  Write write_;
  std::deque<Item> queue_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_due_ms_ = 0;  // when the piece sent last was due
};

}  // namespace pq::sim

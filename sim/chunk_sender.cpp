#include "sim/chunk_sender.h"

namespace pq::sim {

ChunkSender::ChunkSender(Write write, QObject* parent) : QObject(parent), write_(std::move(write)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ChunkSender::fire);
  clock_.start();
}

void ChunkSender::send(const std::vector<ReplyChunk>& chunks) {
  if (idle()) last_due_ms_ = clock_.elapsed();  // a new reply counts from now
  for (const ReplyChunk& c : chunks) queue_.push_back({c.delay_ms, c.bytes, {}});
  schedule();
}

void ChunkSender::then(std::function<void()> action) {
  if (idle()) last_due_ms_ = clock_.elapsed();
  queue_.push_back({0, {}, std::move(action)});
  schedule();
}

void ChunkSender::schedule() {
  if (timer_.isActive() || queue_.empty()) return;
  const qint64 due = last_due_ms_ + std::max(0, queue_.front().delay_ms);
  timer_.start(static_cast<int>(std::max<qint64>(0, due - clock_.elapsed())));
}

void ChunkSender::fire() {
  if (queue_.empty()) return;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  last_due_ms_ += std::max(0, item.delay_ms);
  if (!item.bytes.isEmpty()) write_(item.bytes);
  if (item.action) item.action();
  schedule();
}

}  // namespace pq::sim

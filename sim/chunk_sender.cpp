#include "sim/chunk_sender.h"

namespace pq::sim {

ChunkSender::ChunkSender(Write write, QObject* parent) : QObject(parent), write_(std::move(write)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ChunkSender::fire);
}

void ChunkSender::send(const std::vector<ReplyChunk>& chunks) {
  for (const ReplyChunk& c : chunks) queue_.push_back({c.delay_ms, c.bytes, {}});
  schedule();
}

void ChunkSender::then(std::function<void()> action) {
  queue_.push_back({0, {}, std::move(action)});
  schedule();
}

void ChunkSender::schedule() {
  if (timer_.isActive() || queue_.empty()) return;
  timer_.start(std::max(0, queue_.front().delay_ms));
}

void ChunkSender::fire() {
  if (queue_.empty()) return;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  if (!item.bytes.isEmpty()) write_(item.bytes);
  if (item.action) item.action();
  schedule();
}

}  // namespace pq::sim

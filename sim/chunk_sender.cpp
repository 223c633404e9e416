#include "sim/chunk_sender.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace pq::sim {

ChunkSender::ChunkSender(Write write, QObject* parent) : QObject(parent), write_(std::move(write)) {
  // CLOCK_MONOTONIC is steady_clock's clock on Linux.
  timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_fd_ >= 0) {
    timer_notifier_ = new QSocketNotifier(timer_fd_, QSocketNotifier::Read, this);
    connect(timer_notifier_, &QSocketNotifier::activated, this, &ChunkSender::on_timer);
  }
  last_due_ = Clock::now();
}

ChunkSender::~ChunkSender() {
  delete timer_notifier_;
  if (timer_fd_ >= 0) ::close(timer_fd_);
}

void ChunkSender::send(const std::vector<ReplyChunk>& chunks) {
  if (idle()) last_due_ = Clock::now();  // a new reply counts from now
  for (const ReplyChunk& c : chunks)
    queue_.push_back({std::chrono::microseconds(c.exact_delay_us()), c.bytes, {}});
  schedule();
}

void ChunkSender::then(std::function<void()> action) {
  if (idle()) last_due_ = Clock::now();
  queue_.push_back({std::chrono::microseconds(0), {}, std::move(action)});
  schedule();
}

void ChunkSender::schedule() {
  if (armed_ || queue_.empty()) return;
  const Clock::time_point due =
      last_due_ + std::max(std::chrono::microseconds(0), queue_.front().delay);
  // Bytes already due (an unpaced line, or a paced one catching up) go now,
  // without a turn of the event loop; an action waits for its turn.
  if (!queue_.front().action && due <= Clock::now()) {
    fire();
    return;
  }
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
  itimerspec at{};
  at.it_value.tv_sec = static_cast<time_t>(since_epoch / 1000000000);
  at.it_value.tv_nsec = static_cast<long>(since_epoch % 1000000000);
  if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0) at.it_value.tv_nsec = 1;  // 0 disarms
  // A time already past expires at once.
  armed_ = timer_fd_ >= 0 && ::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
  if (!armed_) fire();  // no timer to be had: the piece goes now rather than never
}

void ChunkSender::on_timer() {
  std::uint64_t expirations = 0;
  if (::read(timer_fd_, &expirations, sizeof expirations) != sizeof expirations) return;
  armed_ = false;
  fire();
}

void ChunkSender::fire() {
  if (queue_.empty()) return;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  last_due_ += std::max(std::chrono::microseconds(0), item.delay);
  if (!item.bytes.isEmpty()) write_(item.bytes);
  if (item.action) item.action();
  schedule();
}

}  // namespace pq::sim

/*
 * Plays a peer's reply back against a clock: write collects the pieces with their arrival times,
 * and read_some sleeps until the next is due or the wait runs out. prepare must have succeeded
 * first, as write relies on the peer being there.
 */
#include "link/inproc_transport.h"

#include <QThread>

namespace pq {

InProcessTransport::InProcessTransport(std::shared_ptr<FramePeer> peer) : peer_(std::move(peer)) {}

bool InProcessTransport::prepare(const LinkSettings&, QString* error) {
  if (!peer_) {
    if (error) *error = QStringLiteral("no instrument attached");
    return false;
  }
  return true;
}

bool InProcessTransport::write(const QByteArray& frame, QString*) {
  in_flight_.clear();
  next_ = 0;
  qint64 at = 0;
  for (ReplyChunk& chunk : peer_->on_bytes(frame)) {
    // Delays add up: pieces of 5 and 10 ms arrive at 5 and 15.
    at += chunk.delay_ms;
    in_flight_.push_back({at, std::move(chunk)});
  }
  // Started after the peer has answered, so its computing time does not count as line delay.
  since_write_.start();
  return true;
}

LineRead InProcessTransport::read_some(QByteArray& into, int wait_ms) {
  if (next_ >= in_flight_.size()) {
    if (wait_ms > 0) QThread::msleep(static_cast<unsigned long>(wait_ms));
    return LineRead::Nothing;
  }
  const qint64 wait_until = since_write_.elapsed() + wait_ms;
  const qint64 due = in_flight_[next_].at_ms;
  if (due > wait_until) {
    if (wait_ms > 0) QThread::msleep(static_cast<unsigned long>(wait_ms));
    return LineRead::Nothing;
  }
  const qint64 left = due - since_write_.elapsed();
  if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  // Every piece that has arrived by now is read together.
  bool parity_error = false;
  // At least `due`, so the piece waited for is taken even if the sleep ends a little early.
  const qint64 now = qMax(since_write_.elapsed(), due);
  while (next_ < in_flight_.size() && in_flight_[next_].at_ms <= now) {
    into += in_flight_[next_].chunk.bytes;
    parity_error = parity_error || in_flight_[next_].chunk.parity_error;
    ++next_;
  }
  return parity_error ? LineRead::ParityError : LineRead::Bytes;
}

}  // namespace pq

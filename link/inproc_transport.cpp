#include "link/inproc_transport.h"

#include <QElapsedTimer>
#include <QThread>

#include "link/codec.h"

namespace pq {

InProcessTransport::InProcessTransport(std::shared_ptr<FramePeer> peer) : peer_(std::move(peer)) {}

bool InProcessTransport::prepare(const LinkSettings&, QString* error) {
  if (!peer_) {
    if (error) *error = QStringLiteral("no instrument attached");
    return false;
  }
  return true;
}

AttemptResult InProcessTransport::attempt(const QByteArray& frame, int expected_length,
                                          int timeout_ms, const AttemptHooks& hooks) {
  // Pieces of an earlier reply that had not arrived are dropped with the
  // earlier request: each call starts on a clean line.
  if (hooks.before_write) hooks.before_write({});
  AttemptResult result;
  QElapsedTimer clock;
  clock.start();
  // Sleeps until `ms` after the start of the attempt; false when stopped first.
  auto sleep_until = [&](qint64 ms) {
    for (qint64 left = ms - clock.elapsed(); left > 0; left = ms - clock.elapsed()) {
      if (hooks.stop && hooks.stop()) return false;
      QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, qint64(kStopPollMs))));
    }
    return true;
  };
  const std::vector<ReplyChunk> chunks = peer_->on_bytes(frame);
  result.sent = true;

  QByteArray waiting;
  qint64 arrival = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    arrival += chunks[i].delay_ms;
    if (arrival > timeout_ms) break;  // still on its way when the reply timer runs out
    if (!sleep_until(arrival)) {
      result.stopped = true;
      return result;
    }
    waiting += chunks[i].bytes;
    bool parity_error = chunks[i].parity_error;
    // Pieces that arrive together are read together.
    while (i + 1 < chunks.size() && chunks[i + 1].delay_ms == 0) {
      ++i;
      waiting += chunks[i].bytes;
      parity_error = parity_error || chunks[i].parity_error;
    }
    if (parity_error) {
      // The port reports the parity error; the bytes stay in the port.
      result.state = ReplyBad;
      return result;
    }
    if (waiting.size() >= expected_length) {
      result.bytes = waiting;
      result.state = reply_passes_crc(waiting) ? ReplyGood : ReplyBad;
      return result;
    }
  }
  if (!sleep_until(timeout_ms)) {
    result.stopped = true;
    return result;
  }
  if (!waiting.isEmpty()) {
    result.bytes = waiting;
    result.state = ReplyBad;
  } else {
    result.state = ReplyNone;
  }
  return result;
}

}  // namespace pq

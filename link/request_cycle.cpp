#include "link/request_cycle.h"

namespace pq {

RequestCycle::RequestCycle(LinkCore& link, CycleOptions options) : link_(link), options_(options) {}

Outcome RequestCycle::exchange(const QByteArray& frame, int expected_length, int attempts) {
  last_error_.clear();
  // Without a port number, or with an address that does not fit a byte, the
  // request fails before anything is sent (rather than decoding whatever the
  // previous exchange left behind).
  if (frame.isEmpty()) {
    last_error_ = QStringLiteral("address or register count out of range");
    return Outcome::NotSent;
  }
  if (link_.settings().port <= 0) {
    last_error_ = QStringLiteral("no port number");
    return Outcome::NotSent;
  }

  Transport& line = link_.transport();
  if (!line.prepare(link_.settings(), &last_error_)) return Outcome::NotSent;

  AttemptHooks hooks;
  hooks.before_write = [this, &frame](const QByteArray& stale) {
    link_.record(TrafficDirection::Discarded, stale);
    link_.record(TrafficDirection::Sent, frame);
  };
  hooks.stop = [this] { return link_.stop_requested(); };

  Outcome outcome = Outcome::NoReply;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (link_.stop_requested()) {
      outcome = Outcome::Stopped;
      break;
    }
    link_.begin_request();
    link_.mark_waiting();
    const AttemptResult result =
        line.attempt(frame, expected_length, options_.reply_timeout_ms, hooks);
    if (!result.sent) {
      last_error_ = result.error;
      link_.settle(ReplyNone, {});
      line.finish();
      return Outcome::NotSent;
    }
    if (result.stopped) {
      link_.settle(ReplyNone, {});
      outcome = Outcome::Stopped;
      break;
    }
    link_.record(TrafficDirection::Received, result.bytes);
    link_.settle(result.state, result.bytes);
    if (result.state == ReplyGood) {
      line.finish();
      return Outcome::Good;
    }
    outcome = result.state == ReplyBad ? Outcome::BadReply : Outcome::NoReply;
  }
  line.finish();
  return outcome;
}

ReadResult RequestCycle::TX(int first_register, ValueKind kind, int count) {
  const QByteArray frame = build_read_frame(link_.settings().address, first_register, count);
  const Outcome outcome =
      exchange(frame, expected_reply_length(kind, count), options_.read_attempts);
  last_outcome_ = outcome;
  if (outcome != Outcome::Good) {
    // A stop is the user's doing, not a failure of the line.
    if (options_.gate && outcome != Outcome::Stopped) options_.gate->read_failed();
    return ReadResult::failure(outcome, options_.read_attempts);
  }
  ReadResult result;
  result.outcome = Outcome::Good;
  result.reply = link_.receive_buffer();
  result.values = decode_values(result.reply, kind, count);
  return result;
}

bool RequestCycle::TX_set(int kind, int register_high, int register_low, double value) {
  if (options_.gate && !options_.gate->allow_write()) {
    last_outcome_ = Outcome::Skipped;
    last_error_.clear();
    return false;
  }
  const QByteArray frame =
      build_write_frame(link_.settings().address, kind, register_high, register_low, value);
  const Outcome outcome = exchange(frame, kWriteReplyLength, 1);
  last_outcome_ = outcome;
  if (outcome != Outcome::Good && outcome != Outcome::Stopped && options_.gate)
    options_.gate->write_failed();
  return outcome == Outcome::Good;
}

bool RequestCycle::lock_set(std::int32_t page_word) {
  return TX_set(1, 0, 0, static_cast<double>(page_word));
}

ReadResult RequestCycle::TX2(int first_register, int count) {
  const QByteArray frame = build_block_read_frame(link_.settings().address, first_register, count);
  const Outcome outcome = exchange(frame, 2 * count + 5, options_.read_attempts);
  last_outcome_ = outcome;
  if (outcome != Outcome::Good) {
    ReadResult failed = ReadResult::failure(outcome, options_.read_attempts);
    failed.values.clear();
    return failed;
  }
  ReadResult result;
  result.outcome = Outcome::Good;
  result.reply = link_.receive_buffer();
  return result;
}

QByteArray RequestCycle::para_call(int first_register) {
  const QByteArray frame = build_read_frame(link_.settings().address, first_register, 3);
  const Outcome outcome = exchange(frame, expected_reply_length(ValueKind::Int16, 3), 1);
  last_outcome_ = outcome;
  if (outcome != Outcome::Good) return QByteArray("  ");
  return link_.receive_buffer().mid(3, 6).leftJustified(6, '\0');
}

}  // namespace pq

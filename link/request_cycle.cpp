#include "link/request_cycle.h"

#include <QElapsedTimer>

#include "link/mbap.h"
#include "link/reply_wait.h"

namespace pq {

RequestCycle::RequestCycle(LinkCore& link, CycleOptions options) : link_(link), options_(options) {}

RequestCycle::Exchange RequestCycle::exchange(const QByteArray& frame, int attempts, int kind) {
  Exchange done;
  last_error_.clear();
  // Without a port number, or with an address that does not fit a byte, the
  // request fails before anything is sent (rather than decoding whatever the
  // previous exchange left behind).
  if (frame.isEmpty()) {
    last_error_ = QStringLiteral("address or register count out of range");
    run_while_reply();
    return done;
  }
  if (link_.settings().port <= 0) {
    last_error_ = QStringLiteral("no port number");
    run_while_reply();
    return done;
  }

  Transport& line = link_.transport();
  if (!line.prepare(link_.settings(), &last_error_)) {
    run_while_reply();
    return done;
  }
  const Framing framing = link_.framing();
  ReplyExpectation expected = expect_reply_to(frame);
  expected.framing = framing;
  line.set_expected_reply_length(expected.length);

  // Each frame's event names its request, its kind and its attempt, so that
  // it reads without the link; the round trip runs from the write.
  TrafficEvent event;
  event.kind = kind;
  event.framing = framing;
  QElapsedTimer on_line;
  AttemptHooks hooks;
  hooks.before_write = [this, &event, &on_line](const QByteArray& stale) {
    link_.record(TrafficDirection::Discarded, stale);
    event.direction = TrafficDirection::Sent;
    event.bytes = event.request;
    link_.record(event);
    on_line.start();
  };
  hooks.after_write = [this] { run_while_reply(); };
  hooks.stop = [this] { return link_.stop_requested(); };
  hooks.dropped = [this, framing](const QByteArray& late) {
    TrafficEvent dropped;
    dropped.direction = TrafficDirection::Discarded;
    dropped.bytes = late;
    dropped.framing = framing;
    link_.record(std::move(dropped));
  };

  done.outcome = Outcome::NoReply;
  bool line_error = false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (link_.stop_requested()) {
      done.outcome = Outcome::Stopped;
      break;
    }
    link_.begin_request();
    link_.mark_waiting();
    event.attempt = attempt + 1;
    // Every attempt is a transaction of its own on a Modbus TCP line.
    QByteArray wire = frame;
    if (framing == Framing::Mbap) {
      expected.transaction = link_.next_transaction();
      wire = mbap_from_rtu(frame, static_cast<std::uint16_t>(expected.transaction));
    }
    event.request = wire;
    const AttemptResult result =
        run_attempt(line, wire, expected, options_.reply_timeout_ms, hooks);
    line_error = line_error || result.line_error;
    event.direction = TrafficDirection::Received;
    event.bytes = result.bytes;
    event.verdict = {result.attempt, result.exception_code};
    event.round_trip_us = on_line.nsecsElapsed() / 1000;
    if (!result.sent) {
      // The frame went to the line and was not taken: that attempt's verdict.
      event.round_trip_us = -1;
      link_.record(event);
      last_error_ = result.error;
      link_.settle(ReplyNone, {});
      done.outcome = Outcome::NotSent;
      break;
    }
    ++done.attempts;
    done.attempt_log.push_back(event.verdict);
    link_.record(event);
    if (result.stopped) {
      link_.settle(ReplyNone, {});
      done.outcome = Outcome::Stopped;
      break;
    }
    // Sequences read every reply in RTU form, whatever the line's framing.
    const QByteArray reply = framing == Framing::Mbap && result.verdict != Verdict::Bad
                                 ? rtu_from_mbap(result.bytes)
                                 : result.bytes;
    link_.settle(result.state, reply);
    if (result.verdict == Verdict::Good) {
      done.outcome = Outcome::Good;
      done.reply = reply;
      break;
    }
    if (result.verdict == Verdict::Exception) {
      done.outcome = Outcome::Exception;
      done.exception_code = result.exception_code;
      break;
    }
    done.outcome = result.state == ReplyBad ? Outcome::BadReply : Outcome::NoReply;
    // The other framing's reply: the line is set to the wrong mode, and
    // trying again would only be refused the same way.
    if (framing_seen(result.attempt)) {
      last_error_ = wrong_framing_text(result.attempt);
      break;
    }
    if (line_error) break;  // the device has gone: no use trying again
  }
  line.finish(line_error);
  run_while_reply();  // nothing went out: the work is not left undone
  return done;
}

void RequestCycle::run_while_reply() {
  if (!while_reply_) return;
  const std::function<void()> work = std::move(while_reply_);
  while_reply_ = nullptr;
  work();
}

void RequestCycle::note(const Exchange& done) {
  last_outcome_ = done.outcome;
  last_exception_code_ = done.exception_code;
  last_attempts_ = done.attempt_log;
}

ReadResult RequestCycle::TX(int first_register, ValueKind kind, int count) {
  const QByteArray frame = build_read_frame(link_.settings().address, first_register, count);
  const Exchange done = exchange(frame, options_.read_attempts, static_cast<int>(kind));
  note(done);
  if (done.outcome != Outcome::Good) {
    // A stop is the user's doing, not a failure of the line.
    if (options_.gate && done.outcome != Outcome::Stopped) options_.gate->read_failed();
    ReadResult failed = ReadResult::failure(done.outcome, done.attempts);
    failed.exception_code = done.exception_code;
    failed.attempt_log = done.attempt_log;
    return failed;
  }
  ReadResult result;
  result.outcome = Outcome::Good;
  result.attempts = done.attempts;
  result.attempt_log = done.attempt_log;
  result.reply = done.reply;
  result.values = decode_values(result.reply, kind, count);
  return result;
}

bool RequestCycle::TX_set(int kind, int register_high, int register_low, double value) {
  if (options_.gate && !options_.gate->allow_write()) {
    last_outcome_ = Outcome::Skipped;
    last_exception_code_ = 0;
    last_attempts_.clear();
    last_error_.clear();
    return false;
  }
  const QByteArray frame =
      build_write_frame(link_.settings().address, kind, register_high, register_low, value);
  const Exchange done = exchange(frame, 1, kind);
  note(done);
  if (done.outcome != Outcome::Good && done.outcome != Outcome::Stopped && options_.gate)
    options_.gate->write_failed();
  return done.outcome == Outcome::Good;
}

bool RequestCycle::lock_set(std::int32_t page_word) {
  return TX_set(1, 0, 0, static_cast<double>(page_word));
}

ReadResult RequestCycle::TX2(int first_register, int count) {
  const QByteArray frame = build_block_read_frame(link_.settings().address, first_register, count);
  const Exchange done = exchange(frame, options_.read_attempts, 0);
  note(done);
  ReadResult result;
  result.outcome = done.outcome;
  result.attempts = done.attempts;
  result.exception_code = done.exception_code;
  result.reply = done.reply;
  result.attempt_log = done.attempt_log;
  return result;
}

QByteArray RequestCycle::para_call(int first_register) {
  const QByteArray frame = build_read_frame(link_.settings().address, first_register, 3);
  const Exchange done = exchange(frame, 1, 0);
  note(done);
  if (done.outcome != Outcome::Good) return QByteArray("  ");
  return done.reply.mid(3, 6).leftJustified(6, '\0');
}

}  // namespace pq

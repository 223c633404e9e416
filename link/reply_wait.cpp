#include "link/reply_wait.h"

#include <QDeadlineTimer>

namespace pq {

namespace {

// Bytes of the other framing name the framing they are in.
AttemptVerdict other_framing(const ReplyExpectation& expected) {
  return expected.framing == Framing::Rtu ? AttemptVerdict::MbapFrame : AttemptVerdict::RtuFrame;
}

AttemptVerdict attempt_verdict(const ReplyJudgement& j, const ReplyExpectation& expected) {
  switch (j.verdict) {
    case Verdict::Good:
      return AttemptVerdict::Good;
    case Verdict::Exception:
      return AttemptVerdict::Exception;
    default:
      break;
  }
  switch (j.mismatch) {
    case Mismatch::Address:
      return AttemptVerdict::WrongAddress;
    case Mismatch::Function:
      return AttemptVerdict::WrongFunction;
    case Mismatch::Count:
      return AttemptVerdict::WrongCount;
    case Mismatch::Echo:
      return AttemptVerdict::WrongEcho;
    case Mismatch::Transaction:
      return AttemptVerdict::WrongTransaction;
    case Mismatch::Protocol:
      return AttemptVerdict::WrongProtocol;
    case Mismatch::Length:
      return AttemptVerdict::WrongLength;
    case Mismatch::OtherFraming:
      return other_framing(expected);
    default:
      return AttemptVerdict::CrcError;
  }
}

}  // namespace

AttemptResult run_attempt(Transport& line, const QByteArray& frame,
                          const ReplyExpectation& expected, int timeout_ms,
                          const AttemptHooks& hooks) {
  AttemptResult result;
  const QByteArray stale = line.take_stale();
  if (hooks.before_write) hooks.before_write(stale);
  if (!line.write(frame, &result.error)) {
    result.line_error = true;
    result.attempt = AttemptVerdict::NotSent;
    return result;
  }
  result.sent = true;
  if (hooks.after_write) hooks.after_write();

  QByteArray received;
  const QDeadlineTimer deadline(timeout_ms);
  for (;;) {
    const ReplyJudgement j = judge_reply(received, expected);
    if (j.verdict == Verdict::Late) {
      // A reply to an earlier transaction: not this request's, and not wrong.
      if (hooks.dropped) hooks.dropped(received.left(j.length));
      received.remove(0, j.length);
      continue;
    }
    if (j.verdict != Verdict::Incomplete) {
      // Bytes after the judged frame belong to nobody; the next attempt drops them.
      result.verdict = j.verdict;
      result.bytes = received.left(j.length);
      result.exception_code = j.exception_code;
      result.state = j.verdict == Verdict::Good ? ReplyGood : ReplyBad;
      result.attempt = attempt_verdict(j, expected);
      return result;
    }
    if (hooks.stop && hooks.stop()) {
      result.stopped = true;
      result.attempt = AttemptVerdict::Stopped;
      return result;
    }
    const qint64 left = deadline.remainingTime();
    if (left <= 0) break;
    const LineRead read = line.read_some(received, int(qMin<qint64>(left, kStopPollMs)));
    if (read == LineRead::ParityError) {
      // The port reports the parity error; the bytes stay in the port.
      result.state = ReplyBad;
      result.verdict = Verdict::Bad;
      result.attempt = AttemptVerdict::ParityError;
      return result;
    }
    if (read == LineRead::Lost) {
      result.line_error = true;
      break;
    }
  }
  // Time-out (or a lost line). Bytes plainly in the other framing say the
  // line's mode is wrong. A serial port holding part of a reply makes it bad;
  // on the network the bytes stay below the expected length and count as no
  // reply.
  if (plainly_other_framing(received, expected)) {
    result.bytes = received;
    result.state = ReplyBad;
    result.verdict = Verdict::Bad;
    result.attempt = other_framing(expected);
  } else if (!received.isEmpty() && !line.is_network()) {
    result.bytes = received;
    result.state = ReplyBad;
    result.verdict = Verdict::Bad;
    result.attempt = AttemptVerdict::ShortReply;
  } else {
    result.state = ReplyNone;
  }
  return result;
}

}  // namespace pq

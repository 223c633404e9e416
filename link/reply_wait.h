// One attempt of a request on any line: drop stale bytes, write the frame,
// then collect bytes until the reply verdict is in or the reply timer runs
// out. Every line (serial, TCP, in-process) goes through this one loop.
#pragma once

#include <QByteArray>
#include <functional>

#include "link/link_types.h"
#include "link/reply_check.h"
#include "link/transport.h"

namespace pq {

struct AttemptResult {
  ReplyState state = ReplyNone;
  Verdict verdict = Verdict::Incomplete;  // Good, Exception or Bad when a frame was judged
  QByteArray bytes;                       // the reply as judged, or what waited at the time-out
  int exception_code = 0;
  // The attempt's verdict for the exchange's record; NotSent when the frame
  // could not be written.
  AttemptVerdict attempt = AttemptVerdict::TimeOut;
  bool sent = false;        // false: the frame could not be written
  bool stopped = false;     // the wait was given up because the work is being stopped
  bool line_error = false;  // the line went away or reported an error
  QString error;            // why, when not sent
};

// What an attempt tells the request cycle while it runs, and asks of it.
struct AttemptHooks {
  // Just before the frame goes out, with the stale bytes that were dropped:
  // the trace stamps the frame with the moment it is sent, not when the wait ends.
  std::function<void(const QByteArray& stale)> before_write;
  // Just after the frame went out, before the reply timer starts: work that
  // can be done while the reply is on the wire.
  std::function<void()> after_write;
  // Polled while waiting for the reply; true gives up the wait.
  std::function<bool()> stop;
  // A whole reply to an earlier transaction (Modbus TCP), dropped while the
  // wait goes on.
  std::function<void(const QByteArray& late)> dropped;
};

AttemptResult run_attempt(Transport& line, const QByteArray& frame,
                          const ReplyExpectation& expected, int timeout_ms,
                          const AttemptHooks& hooks);

}  // namespace pq

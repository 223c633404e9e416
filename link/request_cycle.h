// One request cycle for every window: a read makes up to three attempts, a
// write one. What differs between the windows is a parameter here: the reply
// timer, and the parameter window's failure counter (a WriteGate).
//
// Every reply is confirmed against its request (link/reply_check.h); one
// that is not the answer to it counts as a bad reply and the next attempt
// follows. An exception reply ends the request at once with
// Outcome::Exception and its code: it is not tried again, since the
// instrument answers the same request the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/codec.h"
#include "link/link_core.h"

namespace pq {

// Hook of the parameter window: it counts failed transfers and may hold back
// further writes. It hears of every read and write that ended without the
// instrument's answer to it: no reply, a bad reply, an exception reply, or a
// request that could not be sent (no port, the port cannot be opened, the
// connection is down). A request given up because the work was stopped is
// not a failure of the line and is not counted; a write the gate itself held
// back is not counted either.
class WriteGate {
 public:
  virtual ~WriteGate() = default;
  virtual bool allow_write() = 0;  // false: the write is skipped, nothing is sent
  virtual void read_failed() = 0;
  virtual void write_failed() = 0;
};

struct CycleOptions {
  int reply_timeout_ms = 1000;  // the records window waits 3000 ms
  int read_attempts = 3;
  WriteGate* gate = nullptr;
};

class RequestCycle {
 public:
  RequestCycle(LinkCore& link, CycleOptions options = {});

  // Reads `count` registers (1 to 255) from `first_register` and decodes them by kind.
  ReadResult TX(int first_register, ValueKind kind, int count);
  // Writes one 32-bit value to two registers; true when the instrument
  // acknowledged this write (CRC, address, function, echoed register and count).
  // Kind 1 carries the value exactly as an int32; other kinds as a float32.
  bool TX_set(int kind, int register_high, int register_low, double value);
  // Writes the page word to registers 0-1 (kind 1).
  bool lock_set(std::int32_t page_word);
  // Block read with a two-byte register count. `reply` holds the reply as
  // received (data from byte 3); `values` is left empty. The byte-count
  // byte of a read of more than 125 registers is not examined.
  ReadResult TX2(int first_register, int count);
  // One-attempt read of 3 registers: the 6 data bytes, or two spaces on failure.
  QByteArray para_call(int first_register);

  Outcome last_outcome() const { return last_outcome_; }
  // The verdict of every attempt of the last request, in order.
  const std::vector<AttemptRecord>& last_attempts() const { return last_attempts_; }
  // The exception code of the last request when it ended in Outcome::Exception.
  int last_exception_code() const { return last_exception_code_; }
  // Why the last request was not sent (the platform's words), or why its reply
  // says the line is set to the wrong framing; empty otherwise.
  const QString& last_error() const { return last_error_; }
  // The last reply of any request on the link (shared by every window); a
  // request's own reply is in its result.
  const QByteArray& receive_buffer() const { return link_.receive_buffer(); }
  LinkCore& link() { return link_; }
  const CycleOptions& options() const { return options_; }
  // Work for the time the next request's reply is on the wire: run once, on
  // this thread, just after that request's frame has been written and before
  // its reply timer starts (or once the request has ended, when no frame
  // went out). A patrol keeps its last poll while the next one travels.
  void while_next_reply(std::function<void()> work) { while_reply_ = std::move(work); }
  // Runs that work now if no request has run it yet.
  void run_while_reply();

 private:
  struct Exchange {
    Outcome outcome = Outcome::NotSent;
    int attempts = 0;
    int exception_code = 0;
    QByteArray reply;  // the confirmed reply, when good
    // Each attempt's verdict, in order; the outcome above keeps the last.
    std::vector<AttemptRecord> attempt_log;
  };
  // Runs up to `attempts` attempts of one frame; `kind` tells the traffic
  // events how the request's values decode (0: not decoded).
  Exchange exchange(const QByteArray& frame, int attempts, int kind);
  void note(const Exchange& done);

  LinkCore& link_;
  CycleOptions options_;
  Outcome last_outcome_ = Outcome::NotSent;
  int last_exception_code_ = 0;
  std::vector<AttemptRecord> last_attempts_;
  QString last_error_;
  std::function<void()> while_reply_;
};

}  // namespace pq

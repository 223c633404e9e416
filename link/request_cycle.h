// One request cycle for every window: a read makes up to three attempts, a
// write one. What differs between the windows is a parameter here: the reply
// timer, and the parameter window's failure counter (a WriteGate).
#pragma once

#include <cstdint>

#include "link/codec.h"
#include "link/link_core.h"

namespace pq {

// Hook of the parameter window: it counts failed transfers and may hold back
// further writes.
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
  // Writes one 32-bit value to two registers; true when the reply passed the CRC test.
  // Kind 1 carries the value exactly as an int32; other kinds as a float32.
  bool TX_set(int kind, int register_high, int register_low, double value);
  // Writes the page word to registers 0-1 (kind 1).
  bool lock_set(std::int32_t page_word);
  // Block read with a two-byte register count. `reply` holds the reply as
  // received (data from byte 3); `values` is left empty.
  ReadResult TX2(int first_register, int count);
  // One-attempt read of 3 registers: the 6 data bytes, or two spaces on failure.
  QByteArray para_call(int first_register);

  Outcome last_outcome() const { return last_outcome_; }
  // Why the last request was not sent (the platform's words), or empty.
  const QString& last_error() const { return last_error_; }
  const QByteArray& receive_buffer() const { return link_.receive_buffer(); }
  LinkCore& link() { return link_; }
  const CycleOptions& options() const { return options_; }

 private:
  // Runs up to `attempts` attempts of one frame; returns the outcome.
  Outcome exchange(const QByteArray& frame, int expected_length, int attempts);

  LinkCore& link_;
  CycleOptions options_;
  Outcome last_outcome_ = Outcome::NotSent;
  QString last_error_;
};

}  // namespace pq

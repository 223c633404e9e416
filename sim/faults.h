// Misbehaviour the virtual instrument can show on the line, switched from the
// command line or from a test while the instrument runs.
#pragma once

#include <mutex>
#include <set>

namespace pq::sim {

struct FaultSettings {
  bool silent = false;           // never answers
  int drop_every = 0;            // no reply to every n-th request
  int bad_crc_every = 0;         // corrupt CRC on every n-th reply
  int split_bytes = 0;           // reply sent in pieces of this many bytes...
  int split_pause_ms = 20;       // ...with this pause between them
  int delay_ms = 0;              // extra wait before the reply starts
  int exception_every = 0;       // a 5-byte exception reply instead of every n-th answer
  int garbage_bytes = 0;         // this many noise bytes before every reply...
  int garbage_every = 0;         // ...or before every n-th reply only
  int page_position = 0;         // register 1's low byte reports this page (0: the true one)
  bool ignore_lock = false;      // page-word writes are lost: no reply, no effect
  std::set<int> bad_records;     // 1-based record numbers stored with a wrong checksum
  int close_after = 0;           // TCP: close the connection after n requests
  int parity_every = 0;          // flip a bit in every n-th reply, as line noise would
  int wrong_address_every = 0;   // every n-th reply names another address (valid CRC)
  int wrong_function_every = 0;  // every n-th reply names another function (valid CRC)
  // Modbus TCP: every n-th reply names another transaction.
  int wrong_transaction_every = 0;
  int silent_from = 0;           // no reply to requests silent_from to silent_to (from 1)...
  int silent_to = 0;             // ...then the instrument answers again

  bool silent_for(long long n) const {
    return silent_from > 0 && n >= silent_from && n <= silent_to;
  }

  bool operator==(const FaultSettings&) const = default;
};

// True when `every` is set and request `n` (from 1) is one of its multiples.
inline bool hits(int every, long long n) { return every > 0 && n > 0 && n % every == 0; }

// The switches as one guarded value: the link thread reads a copy for each
// request while a test thread flips them.
class FaultSwitches {
 public:
  FaultSettings get() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void set(const FaultSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }
  template <typename Change>
  void update(Change change) {
    std::lock_guard lock(mutex_);
    change(settings_);
  }

 private:
  mutable std::mutex mutex_;
  FaultSettings settings_;
};

}  // namespace pq::sim

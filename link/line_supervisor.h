// While a patrol runs, a line that went away (the network connection closed
// or refused, the serial device gone) is tried again with back-off: the
// first try 1 s after the loss, then twice as long after each failed try, at
// most 30 s apart, for as long as the patrol runs. Tries are made by the
// requests themselves (the patrol's polls): a request that comes in the
// outage before the next try is due fails at once without touching the line.
// A patrol asks first (holding()) and skips such a tick instead: the outage
// is one failed poll where the line was found gone and one for each failed
// try, however long it lasts and however short the patrol's delay. The
// patrol keeps its rhythm: when the line is back the next tick polls, and no
// poll is made up.
#pragma once

#include <QDateTime>
#include <functional>

namespace pq {

// The line went away, or came back.
struct LineEvent {
  enum class Kind { Lost, Restored, Released };  // Released: the user let the line go
  Kind kind = Kind::Lost;
  QDateTime lost_at;  // when the line was found gone
  QDateTime at;       // when this happened (Restored: when it came back)
  int failed_tries = 0;
};

class LineSupervisor {
 public:
  static constexpr int kFirstBackoffMs = 1000;
  static constexpr int kMaxBackoffMs = 30000;

  // The back-off runs on `elapsed_ms` (monotonic); events are stamped with `now`.
  struct Clock {
    std::function<qint64()> elapsed_ms;
    std::function<QDateTime()> now;
  };
  static Clock system_clock();

  explicit LineSupervisor(Clock clock = system_clock());

  bool lost() const { return lost_; }
  // Whether a request may touch the line now: always while it is up; in an
  // outage once the back-off since the loss or the last failed try has passed.
  bool try_due() const;
  qint64 ms_until_try() const;
  // In an outage that a failed request has already shown, before the next
  // try is due: a request now would only fail again without touching the
  // line. (A loss the connection itself told of is shown by the next
  // request, which fails at once.)
  bool holding() const { return lost_ && shown_ && !try_due(); }
  // The wait before the next try (1 s, 2 s, 4 s ... 30 s).
  int backoff_ms() const { return backoff_ms_; }
  int failed_tries() const { return failed_tries_; }
  QDateTime lost_at() const { return lost_at_; }

  // The line was found gone while it was up (nothing happens when it is
  // known to be gone already).
  void line_gone();
  // A try in the outage failed: the next one waits twice as long.
  void try_failed();
  // A request failed in the outage (it found the line gone, its try failed,
  // or it came before the try was due).
  void request_failed() { shown_ = lost_; }
  // A request reached the line: when it was gone, it is back.
  void line_works();
  // The user let the line go ("断开"): it is no longer brought back, and an
  // outage under way ends without the line.
  void released();

  std::function<void(const LineEvent&)> on_event;

 private:
  Clock clock_;
  bool lost_ = false;
  bool shown_ = false;  // a request failed in this outage
  QDateTime lost_at_;
  int backoff_ms_ = kFirstBackoffMs;
  int failed_tries_ = 0;
  qint64 next_try_ms_ = 0;
};

}  // namespace pq

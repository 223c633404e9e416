// Signals that ask a program to stop (Ctrl-C, a service stop, a logout)
// turned into something it can look at when it suits it: the handler only
// notes the signal in atomics and writes one byte to a pipe, both
// async-signal-safe; the program reads the flag, waits on the pipe, or has
// its event loop told.
//
// The same signal a second time ends the program at once (the handler is
// reset on the first), so a wrap-up that hangs can still be cut short;
// another of the signals after the first is only noted (a logout may send
// SIGTERM and SIGHUP together).
#pragma once

#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QObject;
class QSocketNotifier;

namespace pq {

class StopSignals {
 public:
  // Catches the signals `caught` until destroyed, when the former handlers come back.
  // One at a time in a process: a second one catches nothing (installed() false).
  explicit StopSignals(std::initializer_list<int> caught);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool installed() const { return installed_; }
  // Set by the first signal; fit to be the link's stop flag.
  const std::atomic<bool>& stopped() const;
  // The first signal caught, 0 before any.
  int signal() const;
  // Waits up to `ms`, returning early (true) once a signal has come.
  bool wait_ms(qint64 ms) const;
  // `handler` runs in `context`'s event loop with the signal, once for each
  // of the signals that comes. One handler: a later call is ignored.
  void notify(QObject* context, std::function<void(int signal)> handler);

 private:
  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;  // before the pipe closes, gone
  std::vector<int> signals_;
  std::vector<struct sigaction> former_;
};

// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"; "signal" for others.
const char* signal_name(int signal);

}  // namespace pq

// SIGINT, SIGTERM and SIGHUP stop pqlink's link work the way the windows'
// "停止" does: they set the link's stop flag, the request in flight is given
// up, and the verb wraps up (its journal run ended cleanly, its --export
// written with what it has). pqlink then says it was interrupted and exits
// 128 + the signal. The same signal again ends it at once.
#pragma once

#include <QString>
#include <atomic>

#include "platform/system/stop_signals.h"

namespace pq {

class Interrupts {
 public:
  Interrupts();

  // The link's stop flag.
  const std::atomic<bool>& flag() const { return signals_.stopped(); }
  bool interrupted() const { return flag().load(); }
  // Sleeps `ms`, or until interrupted.
  void sleep_ms(qint64 ms) const { signals_.wait_ms(ms); }
  int exit_code() const { return 128 + signals_.signal(); }
  // "interrupted by SIGINT"
  QString text() const;

 private:
  StopSignals signals_;
};

}  // namespace pq

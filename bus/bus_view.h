// What a patrol of several instruments tells its view (the window "多表巡检",
// pqlink's table) and the keeper of its runs, one instrument at a time.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "live/poll_result.h"

namespace pq::bus {

enum class InstrumentState {
  Waiting,    // not polled yet
  Answering,  // its last poll was good
  Failing,    // its last polls failed, fewer than the plan's lost_after
  Lost,       // tried again only on a back-off (1 s, 2 s, 4 s ... 30 s)
};
QString state_text(InstrumentState state);

// One instrument as the patrol's start found it.
struct BusInstrument {
  int address = 0;
  QString identity;        // read once at the start from the parameter page; empty when silent
  bool confirmed = false;  // page 0 locked and confirmed at the start
};

// One tick of the bus: every instrument due was polled once.
struct BusTick {
  int index = 0;          // from 1
  qint64 started_ms = 0;  // on the patrol's clock
  qint64 took_ms = 0;     // from the tick to the last poll's end
  int interval_ms = 0;    // what the delay asks for
  int polls = 0;          // instruments polled (a lost one not due is not)
  // Longer than the delay asks; at delay 0 (polls back to back) never.
  bool stretched() const { return interval_ms > 1 && took_ms > interval_ms; }
};

class BusView {
 public:
  virtual ~BusView() = default;
  // The start: every instrument's page check and identity, before the first tick.
  virtual void bus_armed(const std::vector<BusInstrument>& instruments) = 0;
  virtual void instrument_polled(int address, const live::PollResult& result) = 0;
  // A failed poll: the failed polls of the instrument so far and its state now.
  virtual void instrument_failed(int address, const QDateTime& time, int failed_polls,
                                 InstrumentState state) = 0;
  virtual void tick_done(const BusTick& tick) = 0;
  // The patrol has ended (ticks done, or stopped).
  virtual void bus_ended(bool stopped) = 0;
};

// Keeps the patrol's runs (a run per instrument): told on the link thread,
// before the view, once the next poll's request has gone out (the tick's last
// poll at the tick's end), so the keeping costs the tick no time of its own.
// A kill loses at most the poll in flight and the one being kept meanwhile.
class BusRecorder {
 public:
  virtual ~BusRecorder() = default;
  virtual void begin(const std::vector<BusInstrument>& instruments) = 0;
  virtual void kept(int address, const live::PollResult& result) = 0;
  virtual void missed(int address, const QDateTime& time) = 0;
};

}  // namespace pq::bus

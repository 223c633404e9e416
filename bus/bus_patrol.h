// The patrol of several instruments on one line, on the link thread as one
// long sequence of plain linear code. The start locks and confirms page 0 of
// every address and reads its identity once; then every tick polls each
// address in turn (the live block, as the single patrol's tick does). An
// address that fails lost_after polls in a row is lost: it is tried again
// only on a back-off (link/line_supervisor.h), page check first, while the
// others keep their tick; a try that answers makes it an instrument like the
// others again. Ticks keep the single patrol's rhythm (live/patrol_rhythm.h)
// for the whole line: a tick every delay, all addresses inside it; a line too
// slow for the delay stretches the tick (the ticks that fell due meanwhile
// are skipped) and the view is told each tick how long it took.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "bus/bus_plan.h"
#include "bus/bus_view.h"
#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"

namespace pq::bus {

// Where the patrol takes its time from: the system clock unless a test sets it.
struct BusClock {
  std::function<qint64()> elapsed_ms;  // monotonic
  // Waits until `ms` on elapsed_ms's clock, or less when `stopped` says so.
  std::function<void(qint64 ms, const std::function<bool()>& stopped)> wait_until_ms;
  std::function<QDateTime()> now;  // the time kept with a poll
  static BusClock system();
};

class BusPatrolSequence final : public Sequence {
 public:
  BusPatrolSequence(ViewChannel<BusView> view, BusPlan plan, CycleOptions options = {},
                    BusClock clock = BusClock::system());

  void set_recorder(std::shared_ptr<BusRecorder> recorder) { recorder_ = std::move(recorder); }
  void run(SequenceContext& context) override;
  // A soft stop ends the patrol once the poll under way has returned.
  bool stops_softly() const override { return true; }

  int ticks() const { return ticks_; }
  // Ticks that took longer than the interval.
  int stretched_ticks() const { return stretched_; }
  // Per address in the plan's order: good and failed polls.
  struct Count {
    int address = 0;
    int good = 0;
    int failed = 0;
    int lost = 0;  // times it was found lost
  };
  const std::vector<Count>& counts() const { return counts_; }

 private:
  struct Instrument;
  void start(SequenceContext& context, std::vector<Instrument>& instruments);
  // One poll of one instrument; false when the patrol was stopped in it.
  bool poll(LinkCore& link, Instrument& instrument, Count& count);
  // Keeps and tells the last poll now, if that is still to do.
  void tell();

  ViewChannel<BusView> view_;
  BusPlan plan_;
  CycleOptions options_;
  BusClock clock_;
  std::shared_ptr<BusRecorder> recorder_;
  // The last poll's keeping and telling (the recorder first, then the view):
  // done while the next poll's request travels, or at the tick's end.
  std::function<void()> untold_;
  std::vector<Count> counts_;
  int ticks_ = 0;
  int stretched_ = 0;
};

}  // namespace pq::bus

// A patrol of several instruments in the measurement journal: one patrol run
// per instrument (its address, its identity as read at the start), begun and
// ended together and marked as one group, every poll appended on the link
// thread in its own commit (while the next poll's request travels, the
// tick's last one at the tick's end), a failed one as a gap.
#pragma once

#include <map>
#include <mutex>

#include "bus/bus_view.h"
#include "journal/run_keeper.h"

namespace pq::bus {

class BusJournal : public BusRecorder {
 public:
  explicit BusJournal(journal::RunKeeper& keeper) : keeper_(keeper) {}
  ~BusJournal() override { end(); }

  void begin(const std::vector<BusInstrument>& instruments) override;
  // Every run ends (cleanly unless the patrol could not go on).
  void end(bool clean = true);
  // The run of the instrument at `address`; 0 when none.
  qint64 run(int address) const;
  // The runs' group text; empty before the start.
  QString group() const;

  void kept(int address, const live::PollResult& result) override;
  void missed(int address, const QDateTime& time) override;

 private:
  journal::RunKeeper& keeper_;
  mutable std::mutex mutex_;
  std::map<int, qint64> runs_;
  QString group_;
};

}  // namespace pq::bus

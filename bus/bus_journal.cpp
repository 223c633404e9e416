/*
 * Keeps the journal run of each instrument address, so that results, which arrive by address,
 * reach the right run. begin opens the runs under one new group id, kept and missed append to
 * them, and end closes them. One mutex guards the map and the group text. A result for an address
 * without a run is dropped.
 */
#include "bus/bus_journal.h"

#include <QUuid>

#include "live/patrol_journal.h"

namespace pq::bus {

void BusJournal::begin(const std::vector<BusInstrument>& instruments) {
  // Closes the runs of an earlier patrol. end locks the mutex itself and std::mutex is not
  // recursive, so begin takes the lock only later.
  end();
  const QString group = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::map<int, qint64> runs;
  const QDateTime at = keeper_.now();  // one start for the group
  for (const BusInstrument& instrument : instruments) {
    journal::RunStart start = keeper_.describe(live::kPatrolRun);
    start.address = instrument.address;
    start.identity = instrument.identity;
    start.start = at;
    runs[instrument.address] = keeper_.begin(start, group);
  }
  std::lock_guard lock(mutex_);
  runs_ = std::move(runs);
  group_ = group;
}

void BusJournal::end(bool clean) {
  std::lock_guard lock(mutex_);
  for (const auto& [address, run] : runs_) keeper_.end(run, clean);
  runs_.clear();
}

qint64 BusJournal::run(int address) const {
  std::lock_guard lock(mutex_);
  const auto it = runs_.find(address);
  return it == runs_.end() ? 0 : it->second;
}

QString BusJournal::group() const {
  std::lock_guard lock(mutex_);
  return group_;
}

void BusJournal::kept(int address, const live::PollResult& result) {
  std::lock_guard lock(mutex_);
  const auto it = runs_.find(address);
  if (it != runs_.end()) keeper_.poll(it->second, result.time, result.values);
}

void BusJournal::missed(int address, const QDateTime& time) {
  std::lock_guard lock(mutex_);
  const auto it = runs_.find(address);
  if (it != runs_.end()) keeper_.gap(it->second, time);
}

}  // namespace pq::bus

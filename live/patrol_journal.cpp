/*
 * Passes a patrol's polls, gaps and tables to the run keeper under the current run's id. An id of
 * 0 means no run, and whatever arrives then is dropped.
 */
#include "live/patrol_journal.h"

#include <utility>

#include "harmonics/acquisition_capture.h"
#include "live/poll_result.h"

namespace pq::live {

void PatrolJournal::begin() {
  // Closes a run still open, before the lock is taken: end() locks the same non-recursive mutex.
  end();
  const qint64 run = keeper_.begin(kPatrolRun);
  std::lock_guard lock(mutex_);
  run_ = run;
}

void PatrolJournal::end(bool clean) {
  std::lock_guard lock(mutex_);
  // Zeroing the id makes a second end(), such as the destructor's, do nothing.
  if (run_ != 0) keeper_.end(std::exchange(run_, 0), clean);
}

qint64 PatrolJournal::run() const {
  std::lock_guard lock(mutex_);
  return run_;
}

void PatrolJournal::poll_missed(const QDateTime& time) {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.gap(run_, time);
}

void PatrolJournal::tables_read(const QByteArray& tables) {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.capture(run_, harmonics::kTablesCapture, tables);
}

void PatrolJournal::poll_kept(const PollResult& result) {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.poll(run_, result.time, result.values);
}

}  // namespace pq::live

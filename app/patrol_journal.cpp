/*
 * Holds the id of the current journal run under a mutex and passes polls and gaps to the keeper
 * while that id is not 0.
 */
#include "app/patrol_journal.h"

#include <utility>

#include "session/journal_keeper.h"

namespace pq::app {

void PatrolJournal::begin() {
  // Ends a run still open, and does so before the lock below: end() takes the same mutex, which a
  // thread cannot lock twice.
  end();
  const qint64 run = keeper_.begin(journal::kPatrol);
  std::lock_guard lock(mutex_);
  run_ = run;
}

void PatrolJournal::end() {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.end(std::exchange(run_, 0), true);
}

qint64 PatrolJournal::run() const {
  std::lock_guard lock(mutex_);
  return run_;
}

void PatrolJournal::poll_missed(const QDateTime& time) {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.gap(run_, time);
}

void PatrolJournal::poll_kept(const live::PollResult& result) {
  std::lock_guard lock(mutex_);
  if (run_ != 0) keeper_.poll(run_, result);
}

}  // namespace pq::app

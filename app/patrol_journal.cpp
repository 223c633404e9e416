#include "app/patrol_journal.h"

#include "session/journal_keeper.h"

namespace pq::app {

void PatrolJournal::begin() {
  end();
  run_ = keeper_.begin(journal::kPatrol);
}

void PatrolJournal::end() {
  if (run_ == 0) return;
  keeper_.end(run_, true);
  run_ = 0;
}

void PatrolJournal::poll_failed(const QString& text) {
  if (run_) keeper_.gap(run_);
  view_.poll_failed(text);
}

void PatrolJournal::poll_succeeded(const live::PollResult& result) {
  // Kept before it is shown: the journal never misses what the window showed.
  if (run_) keeper_.poll(run_, result);
  view_.poll_succeeded(result);
}

}  // namespace pq::app

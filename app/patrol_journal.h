// The main window's patrol in the measurement journal: a run from the
// confirmed start to "停止", every poll of it appended on the link thread as
// it ends, before the window hears of it, a failed one as a gap. A program
// killed mid-patrol so loses at most the poll in flight, and a window slow
// to show its polls loses none of them.
#pragma once

#include <mutex>

#include "live/poll_sequence.h"

namespace pq::app {

class JournalKeeper;

class PatrolJournal : public live::PollRecorder {
 public:
  explicit PatrolJournal(JournalKeeper& keeper) : keeper_(keeper) {}
  ~PatrolJournal() override { end(); }

  // The patrol's page check confirmed: its run begins (GUI thread).
  void begin();
  // "停止" once the poll under way has returned, or the window closing: the
  // run ends cleanly; a poll that ends after it is not kept (GUI thread).
  void end();
  qint64 run() const;

  // Link thread.
  void poll_kept(const live::PollResult& result) override;
  void poll_missed(const QDateTime& time) override;

 private:
  JournalKeeper& keeper_;
  // Orders the link thread's appends with the run's beginning and end.
  mutable std::mutex mutex_;
  qint64 run_ = 0;
};

}  // namespace pq::app

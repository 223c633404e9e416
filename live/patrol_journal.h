// A patrol in the measurement journal: a run from the confirmed start to its
// stop, every poll of it appended on the link thread as it ends, before any
// view hears of it, a failed one as a gap. A program killed mid-patrol so
// loses at most the poll in flight, and a view slow to show its polls loses
// none of them. pqdesk's main window and `pqlink patrol` keep patrols so.
#pragma once

#include <QString>
#include <mutex>

#include "journal/run_keeper.h"
#include "live/poll_sequence.h"

namespace pq::live {

// A patrol's run kind as the journal stores it.
inline const QString kPatrolRun = QStringLiteral("patrol");

class PatrolJournal : public PollRecorder {
 public:
  explicit PatrolJournal(journal::RunKeeper& keeper) : keeper_(keeper) {}
  ~PatrolJournal() override { end(); }

  // The patrol's page check confirmed: its run begins.
  void begin();
  // The patrol stopped once the poll under way has returned, or its window
  // closing: the run ends (cleanly unless the patrol could not go on); a
  // poll that ends after it is not kept.
  void end(bool clean = true);
  qint64 run() const;

  // Link thread.
  void poll_kept(const PollResult& result) override;
  void poll_missed(const QDateTime& time) override;
  // Kept as a capture of the run (harmonics::kTablesCapture).
  void tables_read(const QByteArray& tables) override;

 private:
  journal::RunKeeper& keeper_;
  // Orders the link thread's appends with the run's beginning and end.
  mutable std::mutex mutex_;
  qint64 run_ = 0;
};

}  // namespace pq::live

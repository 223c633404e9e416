// The main window's patrol in the measurement journal: a run from the
// confirmed start to "停止", every poll of it appended as it reaches the
// window, a failed one as a gap. Sits between the patrol's polls and the
// window's view, which sees every call unchanged.
#pragma once

#include "live/poll_sequence.h"

namespace pq::app {

class JournalKeeper;

class PatrolJournal : public live::PollView {
 public:
  PatrolJournal(JournalKeeper& keeper, live::PollView& view) : keeper_(keeper), view_(view) {}
  ~PatrolJournal() override { end(); }

  // The patrol's page check confirmed: its run begins.
  void begin();
  // "停止" (or the window closing): the run ends cleanly.
  void end();
  qint64 run() const { return run_; }

  void poll_status(const QString& text) override { view_.poll_status(text); }
  void poll_failed(const QString& text) override;
  void poll_succeeded(const live::PollResult& result) override;
  void patrol_armed(bool confirmed) override { view_.patrol_armed(confirmed); }

 private:
  JournalKeeper& keeper_;
  live::PollView& view_;
  qint64 run_ = 0;
};

}  // namespace pq::app

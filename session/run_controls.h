// One rule for a window's controls while a run is live, the same in every
// window: a control that would start a run is enabled only while no run is
// live, this window's or another's; the window's own stop control, and a
// control the window keeps live through its own run, stay enabled.
//
// The window posts through here and holds its run; its update() is called
// whenever a run becomes live or none is, and when its own run has returned
// (after finished(), which the window may also hear).
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "session/run.h"

class QWidget;

namespace pq {
class Sequence;
}

namespace pq::app {

class Session;

class RunControls : public QObject {
  Q_OBJECT

 public:
  RunControls(Session& session, QWidget* window, std::function<void()> update);

  // Posts `sequence` for the window and keeps its run. False, and nothing
  // runs, while any run is live.
  bool start(std::shared_ptr<Sequence> sequence);
  // The window's run, live or returned (null before the first).
  const std::shared_ptr<Run>& run() const { return run_; }
  bool own_live() const { return run_ && run_->running(); }
  bool any_live() const;

  // The rule: whether a control that would start a run is enabled now.
  // `kept_live_in_own_run`: the window keeps it live through its own run.
  bool may_start(bool kept_live_in_own_run = false) const {
    return !any_live() || (kept_live_in_own_run && own_live());
  }

  // The window's run, stopped (see Run::stop and Run::stop_now).
  void stop();
  void stop_now();

 signals:
  // The window's own run has returned.
  void finished(pq::app::RunOutcome outcome);

 private:
  Session& session_;
  QWidget* window_;
  std::function<void()> update_;
  std::shared_ptr<Run> run_;
};

}  // namespace pq::app

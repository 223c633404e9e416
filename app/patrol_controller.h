// The main window's patrol: "召测数据" with "巡检数据" ticked locks and checks
// page 0 once, then polls at the delay's rhythm until "停止". Polls start at
// the ticks of the same rhythm pqlink's patrol keeps; a tick that falls due
// while the link is busy is skipped, and so are the ticks before the next try
// of a line lost in the patrol.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "live/patrol_journal.h"
#include "live/patrol_rhythm.h"
#include "live/poll_sequence.h"

class QTimer;
class QWidget;

namespace pq::app {

class RunControls;
class Session;

class PatrolController : public QObject {
  Q_OBJECT

 public:
  enum class State { Idle, Arming, Running, Refused };

  // Polls are posted through the runs of `window`, whose `view` shows them.
  PatrolController(Session& session, RunControls& runs, QWidget* window, live::PollView& view);
  ~PatrolController() override;

  // One poll (lock, check, read). False when the link is busy.
  bool poll_once();
  // Starts the patrol with the delay in seconds (already checked against the
  // maximum), reading the harmonic tables every `harmonics_every_min`
  // minutes between polls (0: never). False, and nothing starts, when the
  // link is busy.
  bool start(double delay_seconds, int harmonics_every_min = 0);
  void stop();

  // Called by the view when the page check of the start has answered.
  void armed(bool confirmed);

  State state() const { return state_; }
  // The journal's run of the patrol under way; 0 when none.
  qint64 journal_run() const { return journal_->run(); }
  int interval_ms() const { return interval_ms_; }
  // The single-shot timer "Timer2" that starts the next poll when its tick
  // lies ahead (a tick already due starts it at once).
  QTimer* timer() const { return timer_; }

 signals:
  void state_changed();

 private:
  std::shared_ptr<live::PollSequence> make_poll(live::PollSequence::Mode mode);
  // Starts the timer for the next tick, the first at or after `not_before_ms`.
  void schedule_next(qint64 not_before_ms = 0);
  void on_tick();
  void tick_returned();

  Session& session_;
  RunControls& runs_;
  QWidget* window_;
  live::PollView& view_;
  State state_ = State::Idle;
  int interval_ms_ = 1;
  QTimer* timer_;
  QElapsedTimer clock_;
  // Held by the tick under way while it follows due ticks on the link
  // thread; taken back when it returns.
  std::optional<live::PatrolRhythm> rhythm_;
  std::shared_ptr<live::PollSequence> tick_;
  // The patrol's run in the measurement journal, written on the link thread.
  std::shared_ptr<live::PatrolJournal> journal_;
  // The patrol's harmonic reads (live/patrol_harmonics.h), touched only by
  // its ticks on the link thread; none when not asked for.
  std::shared_ptr<live::PatrolHarmonics> harmonics_;
  // "停止" came while a poll was under way: the run ends when it returns.
  bool end_run_when_returned_ = false;
};

}  // namespace pq::app

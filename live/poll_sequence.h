// The live poll on the link thread: lock and confirm page 0 where needed,
// then read the live block and hand the result to the view.
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"
#include "live/patrol_harmonics.h"
#include "live/patrol_rhythm.h"
#include "live/poll_result.h"

namespace pq::live {

// The main window's side of a poll (pqlink prints instead). Reached through
// a view channel: on the GUI thread for a window, directly for pqlink.
class PollView {
 public:
  virtual ~PollView() = default;
  // Wait dialog: the status line (opening the dialog when it is not open).
  virtual void poll_status(const QString& text) = 0;
  // Wait dialog after a failed read: status line, "确定" enabled, close timer started.
  virtual void poll_failed(const QString& text) = 0;
  // Live panel, trend chart point and log row.
  virtual void poll_succeeded(const PollResult& result) = 0;
  // Patrol start: whether page 0 was confirmed (the patrol timer starts only then).
  virtual void patrol_armed(bool confirmed) { (void)confirmed; }
};

// Keeps the polls that must not be lost (the measurement journal): told on
// the sequence's own thread as each poll ends, before the view hears of it,
// so a program killed or a window slow to take its polls loses nothing kept
// but the poll in flight.
class PollRecorder {
 public:
  virtual ~PollRecorder() = default;
  virtual void poll_kept(const PollResult& result) = 0;
  // A failed poll, at `time`.
  virtual void poll_missed(const QDateTime& time) = 0;
  // The harmonic tables a patrol read after a poll (live/patrol_harmonics.h).
  virtual void tables_read(const QByteArray& tables) { (void)tables; }
};

class PollSequence final : public Sequence {
 public:
  enum class Mode {
    SinglePoll,   // lock and confirm page 0, then one poll
    PatrolStart,  // lock and confirm page 0 only
    PatrolTick,   // one poll, no lock
  };
  PollSequence(ViewChannel<PollView> view, Mode mode, CycleOptions options = {});

  void set_clock(std::function<QDateTime()> now) { now_ = std::move(now); }
  void set_recorder(std::shared_ptr<PollRecorder> recorder) { recorder_ = std::move(recorder); }
  // A patrol's ticks also read the harmonic tables when they are due.
  void set_harmonics(std::shared_ptr<PatrolHarmonics> harmonics) {
    harmonics_ = std::move(harmonics);
  }
  void run(SequenceContext& context) override;

  // A patrol's tick whose poll is followed, on the link thread, by the polls
  // of the ticks already due when it ends (at delay 0, every tick): the
  // window is told of each and the line never waits for it. A tick a
  // millisecond ahead is waited for with `wait_until_ms` (given the tick, on
  // the clock of `elapsed_ms`). The run ends at a tick further ahead, a
  // failed or skipped poll or a soft stop, and hands the rhythm back through
  // rhythm().
  void follow_due_ticks(PatrolRhythm rhythm, std::function<qint64()> elapsed_ms,
                        std::function<void(qint64)> wait_until_ms);
  const std::optional<PatrolRhythm>& rhythm() const { return rhythm_; }
  // When the run ended in an outage whose next try is not due, when that
  // try is due on the clock of `elapsed_ms`: the window waits for it rather
  // than post ticks that would be skipped.
  const std::optional<qint64>& try_due_at() const { return try_due_at_; }
  bool stops_softly() const override { return rhythm_.has_value(); }
  // Polls this run made (more than one only when following due ticks).
  int polls() const { return polls_; }

  // How the last run ended, for pqlink's exit code and message.
  // Skipped: a patrol's tick in an outage before the line's next try is due
  // (link/line_supervisor.h): no poll, nothing sent, the view not called.
  enum class Result { Polled, PageRefused, ReadFailed, Stopped, Armed, Skipped };
  Result result() const { return result_; }
  // How the live block's read ended, and why a request of this run was not
  // sent (the platform's words) or empty.
  Outcome read_outcome() const { return read_outcome_; }
  const QString& link_error() const { return link_error_; }
  // The instrument's exception code when it refused the read.
  int exception_code() const { return exception_code_; }

 private:
  void poll(RequestCycle& link);
  bool next_tick_due(const SequenceContext& context);
  void note_next_try(const LinkCore& link);

  ViewChannel<PollView> view_;
  Mode mode_;
  CycleOptions options_;
  std::function<QDateTime()> now_;
  std::shared_ptr<PollRecorder> recorder_;
  std::shared_ptr<PatrolHarmonics> harmonics_;
  std::optional<PatrolRhythm> rhythm_;
  std::function<qint64()> elapsed_ms_;
  std::function<void(qint64)> wait_until_ms_;
  std::optional<qint64> try_due_at_;
  int polls_ = 0;
  Result result_ = Result::Stopped;
  Outcome read_outcome_ = Outcome::Good;
  QString link_error_;
  int exception_code_ = 0;
};

}  // namespace pq::live

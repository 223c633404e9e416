// The live poll run directly against the virtual instrument, no thread: what
// the view is told, what the user is told, and how many requests went out.
#include "live/poll_sequence.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <thread>

#include "link/line_supervisor.h"
#include "live/live_block.h"
#include "support/sequence_harness.h"

namespace pq::test {
namespace {

struct RecordingView : live::PollView {
  void poll_status(const QString& text) override { calls << "status:" + text; }
  void poll_failed(const QString& text) override { calls << "failed:" + text; }
  void poll_succeeded(const live::PollResult& result) override {
    calls << QStringLiteral("succeeded");
    results.push_back(result);
  }
  void patrol_armed(bool confirmed) override {
    calls << (confirmed ? QStringLiteral("armed") : QStringLiteral("refused"));
  }
  QStringList calls;
  std::vector<live::PollResult> results;
};

using Mode = live::PollSequence::Mode;
using Result = live::PollSequence::Result;

struct Case {
  const char* name;
  Mode mode;
  int page_position;  // reported by the instrument; 0 the true page
  bool block_lost;
  QStringList calls;
  QStringList told;
  long long requests;
  Result result;
};

TEST(PollSequence, TellsTheViewAndTheUserWhatHappened) {
  const QString running = QStringLiteral("召测静态参数:进行中，请等待!");
  const QString failed = QStringLiteral("召测静态参数:失败!");
  const QString wrong_page = QStringLiteral("页面位置为第3页，请重新定位！");
  const Case cases[] = {
      {"single poll",
       Mode::SinglePoll,
       0,
       false,
       {"status:" + running, "succeeded"},
       {},
       3,
       Result::Polled},
      {"page elsewhere", Mode::SinglePoll, 3, false, {}, {wrong_page}, 2, Result::PageRefused},
      // Three attempts at the block, then the failure text.
      {"block lost",
       Mode::SinglePoll,
       0,
       true,
       {"status:" + running, "failed:" + failed},
       {},
       5,
       Result::ReadFailed},
      {"patrol start", Mode::PatrolStart, 0, false, {"armed"}, {}, 2, Result::Armed},
      {"patrol refused",
       Mode::PatrolStart,
       3,
       false,
       {"refused"},
       {wrong_page},
       2,
       Result::PageRefused},
      {"patrol tick: no lock",
       Mode::PatrolTick,
       3,
       false,
       {"status:" + running, "succeeded"},
       {},
       1,
       Result::Polled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness harness;
    harness.instrument->update_faults(
        [&](sim::FaultSettings& f) { f.page_position = c.page_position; });
    RecordingView view;
    CycleOptions options;
    options.reply_timeout_ms = 100;
    live::PollSequence poll(ViewChannel<live::PollView>(view), c.mode, options);
    poll.set_clock([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 30, 5)); });
    if (c.block_lost) {
      // Lock and page check answered, then silence from the block read on:
      // the switch is flipped by the status line, which comes just before it.
      struct Switching : RecordingView {
        std::shared_ptr<sim::SimPeer> instrument;
        void poll_status(const QString& text) override {
          RecordingView::poll_status(text);
          instrument->update_faults([](sim::FaultSettings& f) { f.silent = true; });
        }
      } switching;
      switching.instrument = harness.instrument;
      live::PollSequence lost(ViewChannel<live::PollView>(switching), c.mode, options);
      harness.run(lost);
      EXPECT_EQ(switching.calls, c.calls);
      EXPECT_EQ(harness.prompter.texts(), c.told);
      EXPECT_EQ(harness.requests(), c.requests);
      EXPECT_EQ(lost.result(), c.result);
      EXPECT_EQ(lost.read_outcome(), Outcome::NoReply);
      continue;
    }
    harness.run(poll);
    EXPECT_EQ(view.calls, c.calls);
    EXPECT_EQ(harness.prompter.texts(), c.told);
    EXPECT_EQ(harness.requests(), c.requests);
    EXPECT_EQ(poll.result(), c.result);
    if (c.result == Result::Polled) {
      ASSERT_EQ(view.results.size(), 1u);
      const live::PollResult& r = view.results[0];
      EXPECT_EQ(r.live_cells.size(), live::kLiveValues.size());
      const double volts = r.live_cells[0].text.toDouble();
      EXPECT_GT(volts, 180);
      EXPECT_LT(volts, 280);
      EXPECT_EQ(r.chart_label, "08:30:05");
    }
  }
}

// A patrol tick that follows the ticks already due: it goes on polling on its
// own thread while the next tick is due when a poll ends, and returns at a
// tick still ahead, a failed poll, a soft stop or the link's stop, with the
// ticks it took out of the rhythm.
TEST(PollSequence, APatrolTickFollowsTheTicksDueWhenItsPollEnds) {
  struct FollowCase {
    const char* name;
    int interval_ms;
    int clock_step_ms;  // the clock at each look: a poll's length
    int refused_from;   // the instrument refuses this request and every later one; 0 never
    int soft_stop_after, link_stop_after;  // polls shown; 0 never
    int polls;
    int waits;  // for a tick a millisecond ahead
    Result result;
  };
  const FollowCase cases[] = {
      {"delay 0: until the soft stop", 1, 4, 0, 5, 0, 5, 0, Result::Polled},
      {"delay 0: until the link stops", 1, 4, 0, 0, 3, 3, 0, Result::Polled},
      {"delay 0: a failed poll returns to the window", 1, 4, 4, 0, 0, 4, 0, Result::ReadFailed},
      {"delay 0, polls quicker than a tick: each next tick waited for", 1, 0, 0, 5, 0, 5, 4,
       Result::Polled},
      {"tick ahead: one poll", 1001, 4, 0, 0, 0, 1, 0, Result::Polled},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness harness;
    if (c.refused_from > 0)
      harness.instrument->update_faults([&](sim::FaultSettings& f) {
        f.exception_every = c.refused_from;  // the first refusal ends the run
      });
    struct StoppingView : RecordingView {
      std::function<void(int)> shown;
      void poll_succeeded(const live::PollResult& result) override {
        RecordingView::poll_succeeded(result);
        shown(int(results.size()));
      }
    } view;
    live::PollSequence tick(ViewChannel<live::PollView>(view), Mode::PatrolTick);
    view.shown = [&](int polls) {
      if (polls == c.soft_stop_after) tick.request_soft_stop();
      if (polls == c.link_stop_after) harness.stop.store(true);
    };
    qint64 now = 0;
    int waits = 0;
    tick.follow_due_ticks(
        live::PatrolRhythm(0, c.interval_ms), [&] { return now += c.clock_step_ms; },
        [&](qint64 tick_ms) {
          EXPECT_EQ(tick_ms, now + 1);
          now = tick_ms;
          ++waits;
        });
    EXPECT_TRUE(tick.stops_softly());
    SequenceContext context(harness.link, harness.prompter, harness.stop);
    tick.run(context);
    EXPECT_EQ(tick.polls(), c.polls);
    EXPECT_EQ(harness.requests(), c.polls);  // one read a poll, no lock
    EXPECT_EQ(tick.result(), c.result);
    EXPECT_EQ(waits, c.waits);
    // The ticks it polled at are taken: the window's next one lies after them.
    ASSERT_TRUE(tick.rhythm().has_value());
    live::PatrolRhythm rhythm = *tick.rhythm();
    EXPECT_EQ(rhythm.take_next_tick(now), c.interval_ms == 1 ? now + 1 : c.interval_ms);
  }
}

// Against an instrument that answers faster than the window takes the polls
// in, the polls that follow due ticks wait for the window: with nobody
// taking them in, the tick's run holds back after a few polls.
TEST(PollSequence, FollowingDueTicksWaitsForAWindowThatLagsBehind) {
  sim::SimConfig config;
  config.server.timing.turnaround_ms = 2;  // every 1 ms tick is due when a poll ends
  SequenceHarness harness(config);
  QObject window;
  RecordingView view;
  const ViewChannel<live::PollView> channel(&window, view);
  live::PollSequence tick(channel, Mode::PatrolTick);
  QElapsedTimer clock;
  clock.start();
  tick.follow_due_ticks(
      live::PatrolRhythm(0, 1), [&clock] { return clock.elapsed(); },
      [](qint64) { ADD_FAILURE() << "every tick is due when a poll ends"; });
  std::thread link([&] { harness.run(tick); });
  // The window takes nothing in: the run either holds back or polls on.
  QDeadlineTimer deadline(20000);
  while (!channel.holding_back() && harness.requests() < 20 && !deadline.hasExpired())
    std::this_thread::yield();
  const long long polls_while_held = harness.requests();
  const bool held = channel.holding_back();
  tick.request_soft_stop();
  link.join();
  EXPECT_TRUE(held);
  EXPECT_EQ(polls_while_held, 4);  // two calls each: status and result
  EXPECT_EQ(harness.requests(), 4);
  // Everything the run made still reaches the window, in order.
  QCoreApplication::processEvents();
  EXPECT_EQ(view.results.size(), 4u);
}

TEST(PollSequence, ABlockReadTheInstrumentRefusesFailsAtOnceWithItsCode) {
  SequenceHarness harness;
  // Lock, page check, then the block read is the third request.
  harness.instrument->update_faults([](sim::FaultSettings& f) { f.exception_every = 3; });
  RecordingView view;
  live::PollSequence poll(ViewChannel<live::PollView>(view), Mode::SinglePoll);
  harness.run(poll);
  EXPECT_EQ(view.calls,
            (QStringList{"status:召测静态参数:进行中，请等待!", "failed:召测静态参数:失败!"}));
  EXPECT_EQ(harness.requests(), 3);  // no second attempt at a refusal
  EXPECT_EQ(poll.result(), Result::ReadFailed);
  EXPECT_EQ(poll.read_outcome(), Outcome::Exception);
  EXPECT_NE(poll.exception_code(), 0);
}

TEST(PollSequence, AStopDuringThePageCheckEndsSilently) {
  SequenceHarness harness;
  harness.instrument->update_faults([](sim::FaultSettings& f) { f.silent = true; });
  RecordingView view;
  CycleOptions options;
  options.reply_timeout_ms = 60000;  // only the stop can end the wait
  live::PollSequence poll(ViewChannel<live::PollView>(view), Mode::SinglePoll, options);
  harness.stop.store(true);
  SequenceContext context(harness.link, harness.prompter, harness.stop);
  poll.run(context);
  EXPECT_TRUE(view.calls.isEmpty());
  EXPECT_TRUE(harness.prompter.texts().isEmpty());
  EXPECT_EQ(poll.result(), Result::Stopped);
}

// A patrol's ticks through an outage of a supervised line, on one clock for
// the patrol and the line. The tick that finds the line gone is a failed
// poll; until the next try is due a tick is skipped (nothing sent, nothing
// told, no poll); the due tick tries the line, a failed try being a failed
// poll again. The line is a serial device that has gone away, every look
// for it counted, until the instrument is attached again.
TEST(PollSequence, InAnOutageTheTicksBeforeTheNextTryAreSkipped) {
  const QString running = "status:" + QStringLiteral("召测静态参数:进行中，请等待!");
  const QStringList polled = {running, "succeeded"};
  const QStringList gap = {running, "failed:" + QStringLiteral("召测静态参数:失败!")};
  enum class Change { None, DeviceGone, DeviceBack, SocketClosed };
  struct Step {
    qint64 at_ms;
    Change before;  // what happened to the line since the last tick
    Result result;
    int looks;           // for the device, since the start
    long long requests;  // the instrument has seen, since the start
    QStringList calls;
    std::optional<qint64> try_due_at;
  };
  const Step steps[] = {
      {1, Change::None, Result::Polled, 0, 1, polled, {}},
      {2, Change::DeviceGone, Result::ReadFailed, 1, 1, gap, 1002},  // found gone
      {3, Change::None, Result::Skipped, 1, 1, {}, 1002},
      {1001, Change::None, Result::Skipped, 1, 1, {}, 1002},
      {1002, Change::None, Result::ReadFailed, 2, 1, gap, 3002},  // the first try fails
      {3001, Change::None, Result::Skipped, 2, 1, {}, 3002},
      {3002, Change::DeviceBack, Result::Polled, 2, 2, polled, {}},  // the second one works
      // Told by the line itself between ticks: the next tick fails at once,
      // touching nothing, and is the outage's failed poll.
      {3003, Change::SocketClosed, Result::ReadFailed, 2, 2, gap, 4003},
      {3004, Change::None, Result::Skipped, 2, 2, {}, 4003},
      {4003, Change::None, Result::Polled, 2, 3, polled, {}},
  };
  SequenceHarness harness;
  int looks = 0;
  harness.link.set_port_resolver([&looks](int) {
    ++looks;
    return QString();  // no such device
  });
  qint64 now = 0;
  LineSupervisor supervisor(
      {[&now] { return now; }, [] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }});
  std::vector<LineEvent::Kind> events;
  supervisor.on_event = [&events](const LineEvent& e) { events.push_back(e.kind); };
  harness.link.set_supervisor(&supervisor);
  live::PatrolRhythm rhythm(0, 1);  // delay 0
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at_ms);
    now = step.at_ms;
    if (step.before == Change::DeviceGone) harness.link.attach_peer(nullptr);
    if (step.before == Change::DeviceBack) harness.link.attach_peer(harness.instrument);
    if (step.before == Change::SocketClosed) supervisor.line_gone();
    struct OnePollView : RecordingView {
      live::PollSequence* tick = nullptr;
      void poll_succeeded(const live::PollResult& result) override {
        RecordingView::poll_succeeded(result);
        tick->request_soft_stop();  // the ticks due after it are not followed here
      }
    } view;
    live::PollSequence tick(ViewChannel<live::PollView>(view), Mode::PatrolTick);
    view.tick = &tick;
    ASSERT_EQ(rhythm.take_next_tick(now), now);
    tick.follow_due_ticks(
        rhythm, [&now] { return now; }, [](qint64) { ADD_FAILURE() << "no tick waited for"; });
    harness.run(tick);
    EXPECT_EQ(tick.result(), step.result);
    EXPECT_EQ(tick.polls(), step.result == Result::Skipped ? 0 : 1);
    EXPECT_EQ(view.calls, step.calls);
    EXPECT_EQ(looks, step.looks);
    EXPECT_EQ(harness.requests(), step.requests);
    EXPECT_EQ(tick.try_due_at(), step.try_due_at);
  }
  harness.link.set_supervisor(nullptr);
  EXPECT_EQ(events,
            (std::vector<LineEvent::Kind>{LineEvent::Kind::Lost, LineEvent::Kind::Restored,
                                          LineEvent::Kind::Lost, LineEvent::Kind::Restored}));
}

}  // namespace
}  // namespace pq::test

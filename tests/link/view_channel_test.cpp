// A window's channel holds the sequence back while the window has not taken
// in what it was sent: the sequence waits for room, the GUI thread's queue
// stays short, and calls the window never ran (it is gone) free their room.
#include "link/view_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pq {
namespace {

struct Recorder {
  std::vector<int> calls;
  std::vector<int> backlog_seen;  // calls posted but not yet run, as each call ran
};

bool run_events_until(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  return done();
}

TEST(ViewChannelBacklog, ASequenceRunsAtMostTheAllowedCallsAheadOfTheWindow) {
  QObject window;
  Recorder view;
  const ViewChannel<Recorder> channel(&window, view);
  std::atomic<int> posted{0};
  std::atomic<int> ran{0};
  constexpr int kCalls = 200;
  constexpr int kAhead = 3;

  std::thread sequence([&] {
    for (int i = 0; i < kCalls; ++i) {
      channel.wait_for_room(kAhead, [] { return false; });
      ++posted;
      channel([i, &posted, &ran](Recorder& v) {
        v.backlog_seen.push_back(posted.load() - ran.load());
        v.calls.push_back(i);
        ++ran;
      });
    }
  });
  ASSERT_TRUE(run_events_until([&] { return ran.load() == kCalls; }));
  sequence.join();

  ASSERT_EQ(view.calls.size(), size_t(kCalls));
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(view.calls[i], i);
  EXPECT_LE(*std::max_element(view.backlog_seen.begin(), view.backlog_seen.end()), kAhead);
}

TEST(ViewChannelBacklog, AWaitGivesUpWhenAskedAndRoomComesFromRunOrDroppedCalls) {
  auto window = std::make_unique<QObject>();
  Recorder view;
  const ViewChannel<Recorder> channel(window.get(), view);
  for (int i = 0; i < 3; ++i) channel([i](Recorder& v) { v.calls.push_back(i); });

  // Nothing has run: no room for a third call, so the wait lasts until the
  // stop it polls says to give up.
  int asked = 0;
  std::thread sequence([&] { channel.wait_for_room(3, [&asked] { return ++asked == 4; }); });
  sequence.join();
  EXPECT_EQ(asked, 4);

  // The window goes before its calls run: they are dropped, and their room is free.
  window.reset();
  int asked_after = 0;
  ASSERT_TRUE(run_events_until([&] {
    std::thread check(
        [&] { channel.wait_for_room(1, [&asked_after] { return ++asked_after > 0; }); });
    check.join();
    const bool free = asked_after == 0;
    asked_after = 0;
    return free;
  }));
  EXPECT_TRUE(view.calls.empty());

  // A direct channel never waits.
  Recorder direct_view;
  const ViewChannel<Recorder> direct(direct_view);
  int asked_direct = 0;
  direct([](Recorder& v) { v.calls.push_back(7); });
  direct.wait_for_room(0, [&asked_direct] { return ++asked_direct > 0; });
  EXPECT_EQ(asked_direct, 0);
  EXPECT_EQ(direct_view.calls, std::vector<int>{7});
}

}  // namespace
}  // namespace pq

// A patrol outlives its line: pqlink's patrol against pqsim over TCP and over
// a pseudo-terminal, pqsim stopped and started again in the middle. The
// patrol goes on; the polls of the outage fail one each (no frame goes out
// while a try is not due); the first poll after the return comes at the next
// tick and no poll is made up. The patrol's clock is the test's own: the
// back-off (1 s, then 2 s) is counted in ticks, not waited for.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <map>

#include "link/line_supervisor.h"
#include "link/link_core.h"
#include "live/live_block.h"
#include "pqlink/patrol_verb.h"
#include "sim/sim_process.h"

namespace pq::test {
namespace {

using sim::test::SimProcess;

TEST(LineSupervisor, BacksOffFromOneSecondDoublingToThirtyAndStartsAfreshWhenBack) {
  qint64 now = 0;
  std::vector<LineEvent::Kind> events;
  LineSupervisor s({[&] { return now; }, [] { return QDateTime(QDate(2024, 1, 1), QTime()); }});
  s.on_event = [&](const LineEvent& e) { events.push_back(e.kind); };
  EXPECT_TRUE(s.try_due());
  s.line_gone();
  s.line_gone();  // told twice (the request and the socket): one loss
  std::vector<int> waits;
  for (int n = 0; n < 8; ++n) {
    EXPECT_FALSE(s.try_due());
    now += s.ms_until_try();
    EXPECT_TRUE(s.try_due());
    waits.push_back(s.backoff_ms());
    s.try_failed();
  }
  EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  s.line_works();
  EXPECT_FALSE(s.lost());
  s.line_gone();
  EXPECT_EQ(s.ms_until_try(), 1000);
  // The user lets the line go: the outage ends without it.
  s.released();
  EXPECT_FALSE(s.lost());
  s.released();
  EXPECT_EQ(events,
            (std::vector<LineEvent::Kind>{LineEvent::Kind::Lost, LineEvent::Kind::Restored,
                                          LineEvent::Kind::Lost, LineEvent::Kind::Released}));
}

// Where each frame of the patrol went: per tick, block reads sent and replies
// taken. Tick 0 is the page check before the first tick.
struct TickTally {
  int tick = 0;
  std::map<int, int> sent, answered;
  void on(const TrafficEvent& e) {
    const bool block_read =
        e.bytes.size() >= 4 && quint8(e.bytes[1]) == 0x03 &&
        ((quint8(e.bytes[2]) << 8) | quint8(e.bytes[3])) == live::kFirstRegister;
    if (e.direction == TrafficDirection::Sent && block_read) ++sent[tick];
    if (e.direction == TrafficDirection::Received && e.bytes.size() > 1 &&
        quint8(e.bytes[1]) == 0x03 && e.bytes.size() == 2 * live::kRegisterCount + 5)
      ++answered[tick];
  }
};

struct LineCase {
  const char* name;
  bool network;
};

class PatrolReconnect : public ::testing::TestWithParam<LineCase> {
 protected:
  QStringList sim_arguments(bool again) const {
    if (GetParam().network) return {"--tcp", again ? QString::number(port_) : QStringLiteral("0")};
    return {"--pty", "--link", dir_.filePath("analyser")};
  }

  QTemporaryDir dir_;
  quint16 port_ = 0;
};

TEST_P(PatrolReconnect, OutageIsGapsOnlyAndTheRhythmResumesAtTheNextTick) {
  auto sim = std::make_unique<SimProcess>();
  ASSERT_TRUE(sim->start(sim_arguments(false)));
  LinkCore core;
  core.set_settings(LinkSettings{1, 1, 115200});
  if (GetParam().network) {
    port_ = sim->port();
    core.set_network_mode(true);
    QString error;
    ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", port_, 5000, &error))
        << error.toStdString();
  } else {
    const QString path = dir_.filePath("analyser");
    core.set_port_resolver([path](int) { return path; });
  }
  TickTally tally;
  core.on_traffic = [&](const TrafficEvent& e) { tally.on(e); };

  // The test's clock: each wait for a tick moves it on; pqsim goes before
  // tick 4 and is back before tick 6.
  qint64 now = 0;
  const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
  const std::map<int, std::function<void()>> at_tick = {
      {4, [&] { ASSERT_EQ(sim->stop(), 0); }},
      {6,
       [&] {
         sim = std::make_unique<SimProcess>();
         ASSERT_TRUE(sim->start(sim_arguments(true)));
       }},
  };
  PatrolClock clock{[&] { return now; },
                    [&](qint64 ms) {
                      now += std::max<qint64>(ms, 0);
                      ++tally.tick;
                      if (auto it = at_tick.find(tally.tick); it != at_tick.end()) it->second();
                    },
                    [&] { return base.addMSecs(now); }};
  CycleOptions options;
  options.reply_timeout_ms = 5000;  // replies must come, however loaded the machine
  RequestCycle link(core, options);
  QString out, err;
  QTextStream out_stream(&out), err_stream(&err);
  const int code =
      verb_patrol(link, {"--count", "9", "--delay", "1", "--export", dir_.filePath("log.csv")},
                  out_stream, err_stream, clock);
  out_stream.flush();
  err_stream.flush();

  EXPECT_EQ(code, 1);  // some polls failed
  EXPECT_TRUE(out.contains("polls 9, good 6, failed 3")) << out.toStdString();
  // Polls at ticks 1-3 and 7-9; tick 4 found the line gone (lost at 12:00:04),
  // tick 5 tried after 1 s and failed, tick 6 waited for its 2 s.
  const std::map<int, int> answered = {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}, {9, 1}};
  EXPECT_EQ(tally.answered, answered);
  EXPECT_EQ(tally.sent.count(5), 0u);
  EXPECT_EQ(tally.sent.count(6), 0u);
  for (int tick : {7, 8, 9})
    EXPECT_EQ(tally.sent[tick], 1) << tick;  // one poll a tick, no catch-up
  EXPECT_EQ(err.count("line lost at 12:00:04"), 1) << err.toStdString();
  EXPECT_EQ(err.count("line back at 12:00:07, lost at 12:00:04 (3 s)"), 1) << err.toStdString();
  if (GetParam().network) core.tcp().close();
  EXPECT_EQ(sim->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, PatrolReconnect,
                         ::testing::Values(LineCase{"tcp", true}, LineCase{"pty", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pq::test

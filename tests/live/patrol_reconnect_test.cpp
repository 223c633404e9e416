// A patrol outlives its line: pqlink's patrol against pqsim over TCP and over
// a pseudo-terminal, pqsim stopped and started again in the middle. The
// patrol goes on; the poll that finds the line gone and each failed try are
// failed polls, and the ticks between the tries are skipped (no frame goes
// out, no poll is counted); the first poll after the return comes at a tick
// and no poll is made up. The patrol's clock is the test's own: the back-off
// (1 s, then 2 s) is counted in ticks, not waited for. At delay 0 pqlink
// itself runs against pqsim on the real clock.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>

#include "journal/journal.h"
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
  // Told by the socket alone, the loss is shown by the next request, which
  // is not held back; once a request has failed the others wait for the try.
  EXPECT_FALSE(s.holding());
  s.request_failed();
  std::vector<int> waits;
  for (int n = 0; n < 8; ++n) {
    EXPECT_FALSE(s.try_due());
    EXPECT_TRUE(s.holding());
    now += s.ms_until_try();
    EXPECT_TRUE(s.try_due());
    EXPECT_FALSE(s.holding());
    waits.push_back(s.backoff_ms());
    s.try_failed();
  }
  EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  s.line_works();
  EXPECT_FALSE(s.lost());
  s.request_failed();  // a request that failed while the line was up: no outage to hold
  EXPECT_FALSE(s.holding());
  s.line_gone();
  EXPECT_EQ(s.ms_until_try(), 1000);
  EXPECT_FALSE(s.holding()) << "a new outage is shown afresh";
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
  // tick 4 and is back before tick 6 (delay 1: a tick every 1001 ms).
  constexpr qint64 kIntervalMs = 1001;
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
                      // What happened to pqsim on the way to the tick slept to.
                      for (int t = tally.tick + 1; t <= now / kIntervalMs; ++t)
                        if (auto it = at_tick.find(t); it != at_tick.end()) it->second();
                      tally.tick = static_cast<int>(now / kIntervalMs);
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
  EXPECT_TRUE(out.contains("polls 9, good 7, failed 2")) << out.toStdString();
  // Polls at ticks 1-3 and 7-10; tick 4 found the line gone (lost at
  // 12:00:04), tick 5 tried after 1 s and failed, tick 6 fell in the 2 s
  // wait for the next try and was skipped: not one of the 9 polls.
  const std::map<int, int> answered = {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
  EXPECT_EQ(tally.answered, answered);
  EXPECT_EQ(tally.sent.count(5), 0u);
  EXPECT_EQ(tally.sent.count(6), 0u);
  for (int tick : {7, 8, 9, 10})
    EXPECT_EQ(tally.sent[tick], 1) << tick;  // one poll a tick, no catch-up
  EXPECT_EQ(err.count("line lost at 12:00:04"), 1) << err.toStdString();
  EXPECT_EQ(err.count("line back at 12:00:07, lost at 12:00:04 (3 s)"), 1) << err.toStdString();
  if (GetParam().network) core.tcp().close();
  EXPECT_EQ(sim->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, PatrolReconnect,
                         ::testing::Values(LineCase{"tcp", true}, LineCase{"pty", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies to the live block read (address 1, function 3, 108 bytes) in
// pqlink's trace.
int block_replies(const QStringList& lines) {
  int n = 0;
  for (const QString& line : lines)
    if (line.contains(QLatin1String("<<")) && line.contains(QLatin1String("01 03 6C"))) ++n;
  return n;
}

// Seconds after the loss at which the line is tried: 1, 3, 7, 15 ... (the
// waits 1, 2, 4, 8 ... 30 s).
int tries_before(int seconds) {
  int tries = 0;
  for (int at = 1000, wait = 1000; at < seconds * 1000;
       wait = std::min(2 * wait, LineSupervisor::kMaxBackoffMs), at += wait)
    ++tries;
  return tries;
}

// pqlink's patrol at delay 0 over TCP, pqsim stopped after 50 polls and
// started again on its port once pqlink says that the line is lost. The
// outage is a gap in the journal for the poll that found the line gone and
// one for each try that failed, not a gap for every millisecond tick; the
// polls counted are those tried.
TEST(PqlinkPatrolOutage, AtDelayZeroTheOutageIsAGapAndOneForEachFailedTry) {
  QTemporaryDir dir;
  auto sim = std::make_unique<SimProcess>();
  ASSERT_TRUE(sim->start({"--tcp", "0"}));
  const QString port = QString::number(sim->port());
  const QString journal_path = dir.filePath(QStringLiteral("journal.sqlite"));
  constexpr int kCount = 300;
  QProcess pqlink;
  pqlink.start(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"),
               {"--tcp", "127.0.0.1:" + port, "--trace", "--journal", journal_path, "patrol",
                "--count", QString::number(kCount), "--delay", "0", "--export",
                dir.filePath(QStringLiteral("log.csv"))});
  ASSERT_TRUE(pqlink.waitForStarted(10000));
  pqlink.setReadChannel(QProcess::StandardError);  // the trace and the line's news
  QStringList err;
  const auto read_until = [&](const std::function<bool()>& seen) {
    while (!seen()) {
      if (!pqlink.canReadLine() && !pqlink.waitForReadyRead(20000)) return false;
      while (pqlink.canReadLine()) err << QString::fromUtf8(pqlink.readLine());
    }
    return true;
  };
  const auto said = [&](const char* words) {
    return static_cast<int>(err.filter(QLatin1String(words)).size());
  };
  ASSERT_TRUE(read_until([&] { return block_replies(err) >= 50; }));
  ASSERT_EQ(sim->stop(), 0);
  ASSERT_TRUE(read_until([&] { return said("line lost at") > 0; }));
  sim = std::make_unique<SimProcess>();
  ASSERT_TRUE(sim->start({"--tcp", port}));
  ASSERT_TRUE(pqlink.waitForFinished(60000));
  for (const QByteArray& line : pqlink.readAllStandardError().split('\n'))
    err << QString::fromUtf8(line);
  const QString out = QString::fromUtf8(pqlink.readAllStandardOutput());
  EXPECT_EQ(pqlink.exitCode(), 1) << "some polls failed";

  const QRegularExpressionMatch counts =
      QRegularExpression(QStringLiteral("^polls (\\d+), good (\\d+), failed (\\d+)")).match(out);
  ASSERT_TRUE(counts.hasMatch()) << out.toStdString();
  const int polls = counts.captured(1).toInt(), good = counts.captured(2).toInt(),
            failed = counts.captured(3).toInt();
  EXPECT_EQ(polls, kCount);
  EXPECT_EQ(good + failed, kCount);
  EXPECT_EQ(block_replies(err), good);
  ASSERT_EQ(said("line lost at"), 1) << err.join("").toStdString();
  ASSERT_EQ(said("line back at"), 1) << err.join("").toStdString();
  const QRegularExpressionMatch back =
      QRegularExpression(QStringLiteral("line back at .* \\((\\d+) s\\)")).match(err.join(""));
  ASSERT_TRUE(back.hasMatch());
  const int outage_s = back.captured(1).toInt();
  // The poll that found the line gone, and the tries made before it came back
  // (the outage's seconds are whole: a try in its last second may be the one
  // that worked).
  EXPECT_GE(failed, 1);
  EXPECT_LE(failed, 1 + tries_before(outage_s + 1)) << "outage of " << outage_s << " s";

  QString note, error;
  const auto journal = journal::Journal::open(journal_path, &note, &error);
  ASSERT_TRUE(journal) << error.toStdString();
  const std::vector<journal::RunSummary> runs = journal->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].gaps, failed);
  EXPECT_EQ(runs[0].polls, good);
  EXPECT_EQ(sim->stop(), 0);
}

}  // namespace
}  // namespace pq::test

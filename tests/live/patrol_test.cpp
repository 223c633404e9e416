// Patrol timing shared by the main window and pqlink, and pqlink's patrol on
// a clock of its own: polls at a fixed rhythm, ticks skipped while a poll
// runs, arguments refused before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "link/fake_peer.h"
#include "link/link_core.h"
#include "live/patrol_rhythm.h"
#include "pqlink/patrol_verb.h"

namespace pq::test {
namespace {

TEST(PatrolInterval, DelayTimesAThousandPlusOneHalvesToEven) {
  const std::pair<double, int> cases[] = {
      {0, 1},
      {2.5, 2501},
      {65, 65001},
      {1, 1001},
      {-3, 1},
      {0.0035, 4},  // 4.5 ms: the even neighbour, not 5
      {0.0045, 6},  // 5.5 ms: the even neighbour
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {1e12, 65001},  // refused by the callers; never an overflow
  };
  for (const auto& [delay, interval] : cases)
    EXPECT_EQ(live::patrol_interval_ms(delay), interval) << delay;
}

TEST(PatrolRhythm, TicksEveryIntervalFromTheStartSkippingThoseAlreadyPast) {
  struct Case {
    const char* name;
    std::vector<qint64> free_at;  // when the link is free for the next poll
    std::vector<qint64> ticks;
  };
  const Case cases[] = {
      {"quick polls", {1000, 2100, 3050}, {2001, 3002, 4003}},
      {"a poll that overruns two ticks", {1000, 4500, 5100}, {2001, 5004, 6005}},
      {"exactly on a tick", {2001, 3002}, {2001, 3002}},
      {"a poll that takes no time has its tick once", {1000, 2001, 2001}, {2001, 3002, 4003}},
      {"free before the start", {0}, {2001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live::PatrolRhythm rhythm(1000, 1001);
    std::vector<qint64> ticks;
    for (qint64 now : c.free_at) ticks.push_back(rhythm.take_next_tick(now));
    EXPECT_EQ(ticks, c.ticks);
  }
}

// An instrument on the in-process line: every write answered, page 0, a live
// block of zeros; each block read takes `poll_ms` of the test's clock.
struct ClockedInstrument {
  qint64 now_ms = 0;
  int poll_ms = 0;
  std::vector<qint64> block_reads;  // when each block read started
  std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();

  ClockedInstrument() {
    peer->set_default([this](const QByteArray& f) -> FakePeer::Reply {
      const int address = quint8(f[0]);
      if (quint8(f[1]) == 0x10) return FakePeer::whole(write_reply(address, 0));
      const int reg = (quint8(f[2]) << 8) | quint8(f[3]);
      if (reg == 0) return FakePeer::whole(read_reply(address, QByteArray(4, '\0')));
      block_reads.push_back(now_ms);
      now_ms += poll_ms;
      return FakePeer::whole(read_reply(address, QByteArray(108, '\0')));
    });
  }
  PatrolClock clock() {
    return {[this] { return now_ms; }, [this](qint64 ms) { now_ms += std::max<qint64>(ms, 0); },
            [] { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)); }};
  }
};

class PqlinkPatrol : public ::testing::Test {
 protected:
  int run(const QStringList& args) {
    core_.attach_peer(instrument_.peer);
    RequestCycle link(core_);
    QTextStream out(&out_), err(&err_);
    return verb_patrol(link, args, out, err, instrument_.clock());
  }
  QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir_;
  LinkCore core_;
  ClockedInstrument instrument_;
  QString out_, err_;
};

TEST_F(PqlinkPatrol, KeepsTheWindowsRhythmAndSkipsTicksThatFallDueDuringAPoll) {
  struct Case {
    const char* delay;
    int poll_ms;
    std::vector<qint64> starts;
  };
  const Case cases[] = {
      // Quick polls: one every 1001 ms from the start, not 1001 ms after each poll.
      {"1", 300, {1001, 2002, 3003, 4004}},
      // Slow polls: the ticks at 2002 and 3003 fall due during the first poll.
      {"1", 2500, {1001, 4004, 7007, 10010}},
      // Delay 0: back to back, 1 ms apart at most.
      {"0", 5, {1, 6, 11, 16}},
      {"2.5", 0, {2501, 5002, 7503, 10004}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.delay) + " / " + std::to_string(c.poll_ms));
    instrument_.now_ms = 0;
    instrument_.poll_ms = c.poll_ms;
    instrument_.block_reads.clear();
    ASSERT_EQ(run({"--count", "4", "--delay", c.delay, "--export", file("log.csv")}), 0)
        << err_.toStdString();
    EXPECT_EQ(instrument_.block_reads, c.starts);
  }
}

TEST_F(PqlinkPatrol, ExportTypeIsCheckedBeforeAnythingIsSent) {
  for (const char* refused : {"log.txt", "log.vts", "log", "log.xls.bak", "log.xl"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(run({"--count", "2", "--export", file(refused)}), UsageError);
    EXPECT_TRUE(instrument_.peer->written().empty());
    EXPECT_FALSE(QFile::exists(file(refused)));
  }
  for (const char* accepted : {"a.XLS", "b.xls", "c.xlsx", "d.csv"}) {
    SCOPED_TRACE(accepted);
    EXPECT_EQ(run({"--count", "1", "--export", file(accepted)}), 0) << err_.toStdString();
    EXPECT_TRUE(QFile::exists(file(accepted)));
  }
}

TEST(PqlinkPatrolProgram, RefusesAnExportTypeWithExitTwoBeforeOpeningTheLine) {
  QTemporaryDir dir;
  QProcess p;
  // No such device: a run that got as far as the line would end with 1.
  p.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink",
          {"--serial", dir.filePath("no-such-port"), "patrol", "--count", "1", "--export",
           dir.filePath("log.txt")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("log.txt"));
  EXPECT_FALSE(QFile::exists(dir.filePath("log.txt")));
}

}  // namespace
}  // namespace pq::test

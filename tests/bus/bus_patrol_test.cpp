// The patrol of several instruments against pqsim serving several addresses
// on a pseudo-terminal, through the program's own link. The patrol's clock is
// the test's: waiting for a tick moves it on, so the back-off of a lost
// address is counted in ticks; the time-outs of silent polls are real.
#include "bus/bus_patrol.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>

#include "bus/bus_journal.h"
#include "bus/bus_plan.h"
#include "journal/journal.h"
#include "journal/run_keeper.h"
#include "link/codec.h"
#include "link/line_supervisor.h"
#include "link/link_core.h"
#include "live/live_block.h"
#include "sim/options.h"
#include "sim/register_model.h"
#include "sim/sim_process.h"
#include "support/scripted_prompter.h"

namespace pq::test {
namespace {

using sim::test::SimProcess;

constexpr int kTimeoutMs = 150;
constexpr qint64 kIntervalMs = 1001;  // delay 1 s

// What the view heard, per address.
struct Heard : bus::BusView {
  std::vector<bus::BusInstrument> armed;
  std::map<int, std::vector<bus::InstrumentState>> states;
  std::map<int, int> good;
  std::vector<bus::BusTick> ticks;
  bool ended = false;
  void bus_armed(const std::vector<bus::BusInstrument>& i) override { armed = i; }
  void instrument_polled(int address, const live::PollResult&) override {
    ++good[address];
    states[address].push_back(bus::InstrumentState::Answering);
  }
  void instrument_failed(int address, const QDateTime&, int, bus::InstrumentState s) override {
    states[address].push_back(s);
  }
  void tick_done(const bus::BusTick& t) override { ticks.push_back(t); }
  void bus_ended(bool) override { ended = true; }
};

// pqsim on a pty, the link on it, a journal in a folder of the test's own,
// and the test's clock.
class BusFixture : public ::testing::Test {
 protected:
  void start(const QStringList& sim_arguments) {
    ASSERT_TRUE(sim_.start(QStringList{"--pty"} + sim_arguments));
    const QString device = sim_.first_line();
    core_.set_port_resolver([device](int) { return device; });
    core_.set_settings(LinkSettings{1, 1, 115200});
    core_.set_stop_flag(&stop_);
    QString note, error;
    journal_ = journal::Journal::open(dir_.filePath("journal.sqlite"), &note, &error);
    ASSERT_TRUE(journal_) << error.toStdString();
    core_.on_traffic = [this](const TrafficEvent& e) {
      if (e.direction == TrafficDirection::Sent && !e.request.isEmpty())
        ++sent_[tick_][quint8(e.request[0])];
    };
  }

  bus::BusClock clock() {
    return {[this] { return now_; },
            [this](qint64 ms, const std::function<bool()>&) {
              now_ = std::max(now_, ms);
              tick_ = static_cast<int>(now_ / kIntervalMs);
            },
            [this] { return base_.addMSecs(now_); }};
  }

  // Runs a patrol of `plan` to its end; the journal keeps its runs.
  void patrol(const bus::BusPlan& plan, Heard& heard) {
    journal::RunKeeper keeper(journal_.get(), {}, [this] { return base_.addMSecs(now_); });
    auto runs = std::make_shared<bus::BusJournal>(keeper);
    CycleOptions options;
    options.reply_timeout_ms = kTimeoutMs;
    bus::BusPatrolSequence sequence(ViewChannel<bus::BusView>(heard), plan, options, clock());
    sequence.set_recorder(runs);
    SequenceContext context(core_, prompter_, stop_);
    sequence.run(context);
    runs->end();
    counts_ = sequence.counts();
  }

  std::vector<journal::RunSummary> runs() { return journal_->runs(); }
  std::vector<journal::PollRow> polls(qint64 run) {
    std::vector<journal::PollRow> rows;
    journal_->read_polls(run, std::numeric_limits<qint64>::min(),
                         std::numeric_limits<qint64>::max(), [&](const journal::PollRow& r) {
                           rows.push_back(r);
                           return true;
                         });
    return rows;
  }

  QTemporaryDir dir_;
  SimProcess sim_;
  LinkCore core_;
  std::atomic<bool> stop_{false};
  ScriptedPrompter prompter_;
  std::unique_ptr<journal::Journal> journal_;
  qint64 now_ = 0;
  int tick_ = 0;  // 0: the start, before the first tick
  const QDateTime base_{QDate(2024, 1, 1), QTime(12, 0)};
  std::map<int, std::map<int, int>> sent_;  // tick -> address -> frames sent
  std::vector<bus::BusPatrolSequence::Count> counts_;
};

TEST(BusAddresses, ReadsListsAndRangesAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> addresses;
  };
  const Case cases[] = {
      {"1,2,5", std::vector<int>{1, 2, 5}},
      {"1-4", std::vector<int>{1, 2, 3, 4}},
      {"7, 1-2", std::vector<int>{7, 1, 2}},
      {"247", std::vector<int>{247}},
      {"0", std::nullopt},
      {"1,1", std::nullopt},
      {"3-1", std::nullopt},
      {"1-2-3", std::nullopt},
      {"", std::nullopt},
      {"248", std::nullopt},
      {"a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_address_list(c.text), c.addresses);
    if (c.addresses) {
      EXPECT_EQ(parse_address_list(address_list_text(*c.addresses)), c.addresses);
    }
  }
}

// Every address's run holds exactly what its own instrument (its seed) sent:
// the instrument is replayed here with the requests it saw.
TEST_F(BusFixture, EachAddressRunHoldsItsOwnInstrumentsValues) {
  const std::vector<int> addresses{1, 2, 5};
  start({"--address", "1,2,5", "--seed", "7", "--step-clock", "1000"});
  Heard heard;
  bus::BusPlan plan{addresses, 1, 4};
  patrol(plan, heard);

  ASSERT_EQ(heard.armed.size(), addresses.size());
  const auto kept = runs();
  ASSERT_EQ(kept.size(), addresses.size());
  std::set<std::vector<float>> firsts;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    SCOPED_TRACE(addresses[i]);
    const journal::RunSummary& run = kept[i];
    EXPECT_EQ(run.address, addresses[i]);
    EXPECT_EQ(run.group, kept[0].group);
    EXPECT_FALSE(run.group.isEmpty());
    EXPECT_EQ(run.start_ms, kept[0].start_ms) << "begun together";
    EXPECT_EQ(run.end_ms, kept[0].end_ms) << "ended together";
    EXPECT_TRUE(run.clean);
    EXPECT_TRUE(run.identity.startsWith(QStringLiteral("仪表型号:"))) << run.identity.toStdString();

    // The instrument as pqsim made it, asked what the patrol asked.
    sim::ModelConfig config;
    config.seed = sim::instrument_seed(7, static_cast<int>(i));
    config.step_ms = 1000;
    sim::RegisterModel model(config);
    model.write(0, QByteArray(4, '\0'));  // the page-0 lock
    model.read(0, 2);                     // the page check
    model.read(2, 6);                     // the identity
    const auto rows = polls(run.id);
    ASSERT_EQ(rows.size(), 4u);
    for (const journal::PollRow& row : rows) {
      ASSERT_FALSE(row.gap);
      QByteArray reply("\x01\x03\x6c", 3);
      reply += model.read(live::kFirstRegister, live::kRegisterCount).data;
      const std::vector<double> expected =
          decode_values(reply, ValueKind::Float32, live::kRegisterCount);
      for (int v = 0; v < journal::kPollValues; ++v)
        ASSERT_EQ(row.values[v], static_cast<float>(expected[static_cast<std::size_t>(v)]))
            << "value " << v;
    }
    firsts.insert(std::vector<float>(rows[0].values, rows[0].values + journal::kPollValues));
  }
  EXPECT_EQ(firsts.size(), addresses.size()) << "the seeds differ, and so do the values";
}

// A silent address is lost after its failed polls and then tried only on the
// back-off (1, 2, 4 ... s), one request a try; the others are polled at every
// tick, one request each.
// A poll is kept, and then told, once the next poll's request has gone out:
// the keeping takes no time of the tick's own. The tick's last poll is kept
// and told before the tick is.
TEST_F(BusFixture, APollIsKeptWhileTheNextRequestTravelsThenTold) {
  start({"--address", "1-3"});
  std::vector<QString> log;
  core_.on_traffic = [&log](const TrafficEvent& e) {
    const QByteArray& r = e.request;  // the live block's reads only
    if (e.direction == TrafficDirection::Sent && r.size() == 8 && quint8(r[1]) == 3 &&
        (quint8(r[2]) << 8 | quint8(r[3])) == live::kFirstRegister)
      log.push_back(QStringLiteral("sent %1").arg(quint8(r[0])));
  };
  struct Recorder : bus::BusRecorder {
    std::vector<QString>& log;
    explicit Recorder(std::vector<QString>& l) : log(l) {}
    void begin(const std::vector<bus::BusInstrument>&) override {}
    void kept(int address, const live::PollResult&) override {
      log.push_back(QStringLiteral("kept %1").arg(address));
    }
    void missed(int address, const QDateTime&) override {
      log.push_back(QStringLiteral("missed %1").arg(address));
    }
  };
  struct View : Heard {
    std::vector<QString>& log;
    explicit View(std::vector<QString>& l) : log(l) {}
    void instrument_polled(int address, const live::PollResult& r) override {
      Heard::instrument_polled(address, r);
      log.push_back(QStringLiteral("told %1").arg(address));
    }
    void tick_done(const bus::BusTick& t) override {
      Heard::tick_done(t);
      log.push_back(QStringLiteral("tick"));
    }
  } view(log);
  bus::BusPlan plan;
  plan.addresses = {1, 2, 3};
  plan.ticks = 2;
  CycleOptions options;
  options.reply_timeout_ms = kTimeoutMs;
  bus::BusPatrolSequence sequence(ViewChannel<bus::BusView>(view), plan, options, clock());
  sequence.set_recorder(std::make_shared<Recorder>(log));
  SequenceContext context(core_, prompter_, stop_);
  sequence.run(context);
  ASSERT_EQ(view.ticks.size(), 2u);

  const std::vector<QString> tick = {"sent 1", "sent 2", "kept 1", "told 1", "sent 3",
                                     "kept 2", "told 2", "kept 3", "told 3", "tick"};
  std::vector<QString> expected = tick;
  expected.insert(expected.end(), tick.begin(), tick.end());
  EXPECT_EQ(log, expected) << log.size() << " entries: "
                           << QStringList(log.begin(), log.end()).join(", ").toStdString();
}

TEST_F(BusFixture, SilentAddressIsLostAndRetriedWithoutHoldingTheOthers) {
  start({"--address", "1-3", "--fault-address", "2", "--silent"});
  Heard heard;
  constexpr int kTicks = 20;
  bus::BusPlan plan{{1, 2, 3}, 1, kTicks};
  patrol(plan, heard);

  ASSERT_EQ(static_cast<int>(heard.ticks.size()), kTicks);
  for (int t = 1; t <= kTicks; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(sent_[t][1], 1);
    EXPECT_EQ(sent_[t][3], 1);
  }
  EXPECT_EQ(heard.good[1], kTicks);
  EXPECT_EQ(heard.good[3], kTicks);

  // The ticks at which address 2 is tried: each of the first lost_after, then
  // each try once its back-off from the last failure has passed.
  std::vector<int> expected;
  qint64 next_try = 0;
  int backoff = LineSupervisor::kFirstBackoffMs;
  for (int t = 1; t <= kTicks; ++t) {
    const qint64 at = t * kIntervalMs;
    if (t <= plan.lost_after) {
      expected.push_back(t);
      if (t == plan.lost_after) next_try = at + backoff;
    } else if (at >= next_try) {
      expected.push_back(t);
      backoff = std::min(2 * backoff, LineSupervisor::kMaxBackoffMs);
      next_try = at + backoff;
    }
  }
  std::vector<int> tried;
  for (int t = 1; t <= kTicks; ++t) {
    EXPECT_LE(sent_[t][2], 1) << "tick " << t << ": a try is one request";
    if (sent_[t][2] > 0) tried.push_back(t);
  }
  EXPECT_EQ(tried, expected);
  EXPECT_LT(tried.size(), static_cast<std::size_t>(kTicks) / 2);
  EXPECT_EQ(heard.states[2][plan.lost_after - 1], bus::InstrumentState::Lost);

  const auto kept = runs();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].polls, 0);
  EXPECT_EQ(kept[1].gaps, static_cast<qint64>(tried.size())) << "a gap for each failed poll only";
  EXPECT_EQ(kept[0].polls, kTicks);
  EXPECT_EQ(kept[2].polls, kTicks);
}

// An address that falls silent mid-patrol is lost, and at its first try
// answers again: page 0 locked afresh, then polled at every tick.
TEST_F(BusFixture, AddressComingBackMidPatrolIsPolledAgain) {
  // Address 2's requests 5-13: the three attempts of ticks 2, 3 and 4.
  start({"--address", "1,2", "--fault-address", "2", "--silent-requests", "5-13"});
  Heard heard;
  bus::BusPlan plan{{1, 2}, 1, 8};
  patrol(plan, heard);

  using S = bus::InstrumentState;
  EXPECT_EQ(heard.states[2],
            (std::vector<S>{S::Answering, S::Failing, S::Failing, S::Lost, S::Answering,
                            S::Answering, S::Answering, S::Answering}));
  EXPECT_EQ(sent_[5][2], 3) << "the try: page-0 lock, page check, live block";
  EXPECT_EQ(heard.good[1], 8);
  const auto kept = runs();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].polls, 5);
  EXPECT_EQ(kept[1].gaps, 3);
}

// A line too slow for the delay stretches the tick and says so.
TEST_F(BusFixture, TickLongerThanTheIntervalIsSaidToStretch) {
  start({"--address", "1-2", "--fault-address", "2", "--silent"});
  Heard heard;
  bus::BusPlan plan{{1, 2}, 0.05, 2};  // a tick every 51 ms, less than a reply timer
  // The real clock: the tick takes the wire's time and the time-outs.
  bus::BusClock real = bus::BusClock::system();
  CycleOptions options;
  options.reply_timeout_ms = kTimeoutMs;
  bus::BusPatrolSequence sequence(ViewChannel<bus::BusView>(heard), plan, options, real);
  SequenceContext context(core_, prompter_, stop_);
  sequence.run(context);
  ASSERT_EQ(heard.ticks.size(), 2u);
  EXPECT_TRUE(heard.ticks[0].stretched()) << heard.ticks[0].took_ms;
  EXPECT_GE(heard.ticks[0].took_ms, kTimeoutMs);
  EXPECT_EQ(sequence.stretched_ticks(), 2);
}

}  // namespace
}  // namespace pq::test

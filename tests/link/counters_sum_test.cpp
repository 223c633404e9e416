// Every attempt gets exactly one verdict: against pqsim over TCP, on both
// framings, with each fault switch that makes sense for the framing, the
// link's counters hold attempts == good + time-outs + refused + exceptions +
// stopped + not sent. Reads and writes are mixed, and one case stops an
// attempt while it waits.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <thread>

#include "link/link_core.h"
#include "link/link_counters.h"
#include "link/request_cycle.h"
#include "sim/sim_process.h"

using namespace pq;
using pq::sim::test::SimProcess;

namespace {

struct FaultCase {
  const char* name;
  QStringList switches;
  bool rtu = true;   // makes sense over RTU
  bool mbap = true;  // makes sense over Modbus TCP
};

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      {"none", {}},
      {"silent", {"--silent"}},
      {"drop", {"--drop-every", "3"}},
      {"bad crc", {"--bad-crc-every", "3"}, true, false},
      {"parity", {"--parity-every", "3"}, true, false},
      {"split", {"--split", "5", "--split-pause", "2"}},
      {"delay past the timer", {"--delay", "120"}},
      {"exception", {"--exception-every", "3"}},
      {"garbage", {"--garbage", "4", "--garbage-every", "2"}},
      {"wrong address", {"--wrong-address-every", "3"}},
      {"wrong function", {"--wrong-function-every", "3"}},
      {"wrong transaction", {"--wrong-transaction-every", "3"}, false, true},
      {"ignore lock", {"--ignore-lock"}},
      {"close after", {"--close-after", "4"}},
  };
  return cases;
}

class CountersSum : public ::testing::TestWithParam<Framing> {};

void expect_sum(const LinkCounters& c) {
  EXPECT_EQ(c.attempts(), c.verdicts())
      << "good " << c.good_replies() << " time-outs " << c.time_outs() << " refused "
      << c.refused_total() << " exceptions " << c.exceptions() << " stopped " << c.stopped()
      << " not sent " << c.not_sent();
}

TEST_P(CountersSum, EveryAttemptHasOneVerdictUnderEveryFault) {
  const Framing framing = GetParam();
  for (const FaultCase& f : fault_cases()) {
    if (framing == Framing::Rtu ? !f.rtu : !f.mbap) continue;
    SCOPED_TRACE(f.name);
    SimProcess sim;
    QStringList args{"--tcp", "0"};
    if (framing == Framing::Mbap) args << "--mbap";
    ASSERT_TRUE(sim.start(args + f.switches));
    LinkCore core;
    core.set_network_mode(true);
    core.set_framing(framing);
    core.set_settings(LinkSettings{1, 1, 9600});
    LinkCounters counters;
    int received = 0;
    core.on_traffic = [&](const TrafficEvent& e) {
      counters.add(e);
      if (e.direction == TrafficDirection::Received) ++received;
    };
    QString error;
    ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 2000, &error))
        << error.toStdString();
    CycleOptions options;
    options.reply_timeout_ms = 80;
    RequestCycle link(core, options);
    for (int n = 0; n < 8; ++n) {
      link.TX(256, ValueKind::Float32, 54);
      link.lock_set(0);
    }
    EXPECT_GT(counters.attempts(), 0u);
    EXPECT_EQ(counters.attempts(), quint64(received));
    expect_sum(counters);
    core.tcp().close();
    EXPECT_EQ(sim.stop(), 0);
  }
}

// An attempt given up because the work stops is counted as stopped.
TEST_P(CountersSum, AStoppedAttemptIsCounted) {
  const Framing framing = GetParam();
  SimProcess sim;
  QStringList args{"--tcp", "0", "--delay", "3000"};
  if (framing == Framing::Mbap) args << "--mbap";
  ASSERT_TRUE(sim.start(args));
  LinkCore core;
  std::atomic<bool> stop{false};
  core.set_stop_flag(&stop);
  core.set_network_mode(true);
  core.set_framing(framing);
  core.set_settings(LinkSettings{1, 1, 9600});
  LinkCounters counters;
  std::atomic<bool> sent{false};
  core.on_traffic = [&](const TrafficEvent& e) {
    counters.add(e);
    if (e.direction == TrafficDirection::Sent) sent = true;
  };
  QString error;
  ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 2000, &error));
  CycleOptions options;
  options.reply_timeout_ms = 5000;
  RequestCycle link(core, options);
  std::thread stopper([&] {
    const QDeadlineTimer deadline(5000);
    while (!sent && !deadline.hasExpired()) std::this_thread::yield();
    stop = true;
  });
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  stopper.join();
  EXPECT_EQ(r.outcome, Outcome::Stopped);
  EXPECT_EQ(counters.attempts(), 1u);
  EXPECT_EQ(counters.stopped(), 1u);
  expect_sum(counters);
  core.tcp().close();
  EXPECT_EQ(sim.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Framings, CountersSum, ::testing::Values(Framing::Rtu, Framing::Mbap),
                         [](const auto& info) {
                           return info.param == Framing::Mbap ? std::string("Mbap")
                                                              : std::string("Rtu");
                         });

// A frame the line does not take (the device went away after the request
// began) is an attempt with the verdict "not sent", not one without any.
TEST(CountersSumEvents, NotSentIsAVerdict) {
  LinkCounters c;
  TrafficEvent sent;
  sent.direction = TrafficDirection::Sent;
  sent.attempt = 1;
  sent.bytes = QByteArray(8, '\1');
  c.add(sent);
  TrafficEvent refused = sent;
  refused.direction = TrafficDirection::Received;
  refused.bytes.clear();
  refused.verdict = {AttemptVerdict::NotSent, 0};
  c.add(refused);
  EXPECT_EQ(c.attempts(), 1u);
  EXPECT_EQ(c.not_sent(), 1u);
  EXPECT_EQ(c.verdicts(), 1u);
}

}  // namespace

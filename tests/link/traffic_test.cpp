// The traffic of the link read back from its events alone: one row per frame,
// decoded as the request asked, every reply with its attempt's verdict; and
// the link counters against what the virtual instrument's fault switches did.
#include <gtest/gtest.h>

#include "link/fake_peer.h"
#include "link/link_counters.h"
#include "link/request_cycle.h"
#include "link/traffic_decode.h"
#include "sim/sim_peer.h"

using namespace pq;
using pq::test::FakePeer;

namespace {

// Each link test attaches an in-process peer to a LinkCore and hooks on_traffic, then runs a
// RequestCycle against it and judges the events collected once the calls return. One group turns a
// Sent and Received pair into rows with decode_traffic and compares them with a table of replies,
// while another follows one request through its retries. LinkCounters is fed hand-made events
// first, then the events of a simulated instrument whose own fault tally is the reference. The
// callbacks capture test locals by reference, so those locals must stay alive while requests run.
// The short reply timer below bounds the cases that have to time out.
constexpr int kTimeout = 40;

// Takes ints so that values such as 0xFF can stand in a braced list; the cast then keeps the low
// byte.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// Works on its own copy and gives a hand-built frame a matching checksum, so that a wrong function
// or byte count is what gets it refused, not the CRC.
QByteArray with_crc(QByteArray frame) {
  append_crc(frame);
  return frame;
}

// Damages only the order of the two checksum bytes; length and payload stay as they were. The
// reply needs at least two bytes, and if its last two were equal the result would still be a valid
// frame.
QByteArray swapped_crc(QByteArray reply) {
  std::swap(reply[reply.size() - 1], reply[reply.size() - 2]);
  return reply;
}

// Selects both the RequestCycle call and the matching frame builder in the test body: TX, TX_set
// or TX2.
enum class Ask { Read, Write, BlockRead };

// The rows fill this aggregate by position, so a field added or moved here shifts every row of the
// table. In the expected reply fields, -1 stands for something the reply does not carry.
struct DecodeCase {
  const char* name;
  Ask ask;
  int reg;
  int kind;
  // A write does not pass this to its call, but the sent row's register count is still compared
  // with it, so the write rows hold 2.
  int count;     // registers of a read
  double value;  // of a write
  // An empty reply is silence. The hex check looks at the first chunk only, so a row's whole reply
  // has to fit in one chunk.
  FakePeer::Reply reply;
  // The request's row.
  QString request_values;
  // The reply's row.
  int address;
  // Exception replies carry the request's function with 0x80 added: 0x83 for a read (3), 0x90 for
  // a write (16).
  int function;
  // The count the frame announces, not what arrived: the "short" row is cut to 6 bytes, only 3 of
  // them data, and still expects 8.
  int byte_count;
  // Compared only when it is 0 or more; with -1 the test does not look at the reply's register at
  // all.
  int reply_register;  // a write's echo
  QString values;
  QString verdict;
  // Not the opposite of good: a time-out is neither good nor refused, while an exception, a short
  // reply and a parity error all count as refused.
  bool refused;
};

std::vector<DecodeCase> decode_cases() {
  const QByteArray two_floats = float_to_bytes(230.0f) + float_to_bytes(1.5f);
  // 13 bytes: address, function, byte count, 8 data bytes and 2 of CRC. Several faulty rows are
  // derived from this one frame.
  const QByteArray good_floats = test::read_reply(1, two_floats);
  // Faulty rows keep the rest of the frame plausible so that the intended check is the one that
  // trips. In "count", for example, 2 registers call for 4 data bytes and a 9-byte reply; the
  // frame announces 5 but is still 9 bytes long with a matching CRC.
  return {
      {"floats", Ask::Read, 256, 4, 4, 0, FakePeer::whole(good_floats), "", 1, 3, 8, -1, "230 1.5",
       "good", false},
      {"int16", Ask::Read, 0, 2, 2, 0,
       FakePeer::whole(test::read_reply(1, bytes({0xFF, 0xFE, 0x01, 0x00}))), "", 1, 3, 4, -1,
       "-2 256", "good", false},
      {"int32", Ask::Read, 64, 3, 2, 0,
       FakePeer::whole(test::read_reply(1, bytes({0xFF, 0xFF, 0xFF, 0xFE}))), "", 1, 3, 4, -1, "-2",
       "good", false},
      {"write_float", Ask::Write, 66, 4, 2, 2.5, FakePeer::whole(test::write_reply(1, 66)), "2.5",
       1, 16, -1, 66, "", "good", false},
      {"write_int32", Ask::Write, 0, 1, 2, -2147483648.0, FakePeer::whole(test::write_reply(1, 0)),
       "-2147483648", 1, 16, -1, 0, "", "good", false},
      {"crc", Ask::Read, 256, 4, 4, 0, FakePeer::whole(swapped_crc(good_floats)), "", 1, 3, 8, -1,
       "", "CRC error", true},
      {"address", Ask::Read, 256, 4, 4, 0, FakePeer::whole(test::read_reply(2, two_floats)), "", 2,
       3, 8, -1, "", "wrong address", true},
      {"function", Ask::Read, 256, 4, 4, 0,
       FakePeer::whole(with_crc(bytes({1, 4, 8}) + two_floats)), "", 1, 4, 8, -1, "",
       "wrong function", true},
      {"count", Ask::Read, 0, 2, 2, 0, FakePeer::whole(with_crc(bytes({1, 3, 5, 0, 0, 1, 0}))), "",
       1, 3, 5, -1, "", "wrong count", true},
      {"echo", Ask::Write, 66, 4, 2, 2.5, FakePeer::whole(test::write_reply(1, 68)), "2.5", 1, 16,
       -1, 68, "", "wrong echo", true},
      {"exception", Ask::Read, 2000, 2, 2, 0, FakePeer::whole(test::exception_reply(1, 3, 2)), "",
       1, 0x83, -1, -1, "", "exception 2: illegal data address", true},
      {"exception_write", Ask::Write, 66, 4, 2, 1e9,
       FakePeer::whole(test::exception_reply(1, 16, 3)), "1e+09", 1, 0x90, -1, -1, "",
       "exception 3: illegal data value", true},
      {"silence", Ask::Read, 256, 4, 4, 0, FakePeer::silence(), "", -1, -1, -1, -1, "", "time-out",
       false},
      {"short", Ask::Read, 256, 4, 4, 0, FakePeer::whole(good_floats.left(6)), "", 1, 3, 8, -1, "",
       "short reply", true},
      {"parity",
       Ask::Read,
       256,
       4,
       4,
       0,
       {ReplyChunk{0, good_floats, true}},
       "",
       -1,
       -1,
       -1,
       -1,
       "",
       "parity error",
       true},
      {"block", Ask::BlockRead, 6, 0, 4, 0, FakePeer::whole(good_floats), "", 1, 3, 8, -1, "",
       "good", false},
  };
}

class TrafficDecode : public ::testing::TestWithParam<DecodeCase> {};

// The call's own result is ignored, since only the events are under test. The expected request
// frame is built separately with the frame builders and compared as hex.
TEST_P(TrafficDecode, OneRowPerFrameWithTheAttemptsVerdict) {
  const DecodeCase& c = GetParam();
  auto peer = std::make_shared<FakePeer>();
  peer->script(c.reply);
  LinkCore core;
  core.attach_peer(peer);
  core.set_settings(LinkSettings{1, 3, 9600});
  std::vector<TrafficEvent> events;
  core.on_traffic = [&](const TrafficEvent& e) { events.push_back(e); };
  CycleOptions options;
  options.reply_timeout_ms = kTimeout;
  // With a single attempt a failed reply is not retried, which keeps every case at exactly two
  // events.
  options.read_attempts = 1;
  RequestCycle link(core, options);
  QByteArray request;
  switch (c.ask) {
    case Ask::Read:
      link.TX(c.reg, static_cast<ValueKind>(c.kind), c.count);
      request = build_read_frame(1, c.reg, c.count);
      break;
    case Ask::Write:
      // The register goes in as high and low byte: 66 becomes 0 and 66.
      link.TX_set(c.kind, c.reg >> 8, c.reg & 0xFF, c.value);
      request = build_write_frame(1, c.kind, c.reg >> 8, c.reg & 0xFF, c.value);
      break;
    case Ask::BlockRead:
      // TX2 is given no value kind, and the "block" row accordingly expects a good verdict with no
      // decoded values.
      link.TX2(c.reg, c.count);
      request = build_block_read_frame(1, c.reg, c.count);
      break;
  }
  // Has to be an ASSERT, because the next lines index both events. Silence yields two as well: the
  // time-out is reported as a Received event without bytes.
  ASSERT_EQ(events.size(), 2u);
  // The rows are read from copies of the events only: nothing of the link.
  const TrafficRow sent = decode_traffic(TrafficEvent(events[0]));
  const TrafficRow got = decode_traffic(TrafficEvent(events[1]));

  EXPECT_EQ(sent.direction, TrafficDirection::Sent);
  EXPECT_FALSE(sent.reply);
  EXPECT_EQ(sent.address, 1);
  EXPECT_EQ(sent.function, c.ask == Ask::Write ? 16 : 3);
  EXPECT_EQ(sent.first_register, c.reg);
  EXPECT_EQ(sent.register_count, c.count);
  EXPECT_EQ(sent.values, c.request_values);
  EXPECT_EQ(sent.hex, QString::fromLatin1(to_hex(request)));
  EXPECT_EQ(sent.attempt, 1);

  EXPECT_EQ(got.direction, TrafficDirection::Received);
  EXPECT_TRUE(got.reply);
  EXPECT_EQ(got.request_id, sent.request_id);
  EXPECT_EQ(got.attempt, 1);
  EXPECT_EQ(got.address, c.address);
  EXPECT_EQ(got.function, c.function);
  EXPECT_EQ(got.byte_count, c.byte_count);
  if (c.reply_register >= 0) {
    EXPECT_EQ(got.first_register, c.reply_register);
  }
  EXPECT_EQ(got.values, c.values);
  EXPECT_EQ(verdict_text(got.verdict), c.verdict);
  EXPECT_EQ(got.refused(), c.refused);
  EXPECT_GE(got.round_trip_ms, 0.0);
  EXPECT_LE(sent.time, got.time);
  if (c.verdict == QLatin1String("time-out")) {
    // Lets the measured time fall up to 1 ms short of the timer, so 39 ms is enough here.
    EXPECT_GE(got.round_trip_ms, kTimeout - 1);
  }
  // What came back, as it came (a parity error leaves the bytes in the port).
  if (c.verdict != QLatin1String("parity error") && !c.reply.empty()) {
    EXPECT_EQ(got.hex, QString::fromLatin1(to_hex(c.reply.front().bytes)));
  }
}

// The row's name becomes part of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, TrafficDecode, ::testing::ValuesIn(decode_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The attempts of one request: each sent frame and each verdict carries its
// attempt number and the request it answers.
TEST(TrafficEvents, RetriesCarryTheirAttemptAndRequest) {
  auto peer = std::make_shared<FakePeer>();
  const QByteArray good = test::read_reply(1, float_to_bytes(50.0f));
  // The scripted replies are used up in order, one per sent frame, so attempts 1, 2 and 3 meet
  // silence, a bad CRC and a good reply.
  peer->script(FakePeer::silence());
  peer->script(FakePeer::whole(swapped_crc(good)));
  peer->script(FakePeer::whole(good));
  LinkCore core;
  core.attach_peer(peer);
  core.set_settings(LinkSettings{1, 3, 9600});
  std::vector<TrafficEvent> events;
  core.on_traffic = [&](const TrafficEvent& e) { events.push_back(e); };
  CycleOptions options;
  options.reply_timeout_ms = kTimeout;
  RequestCycle link(core, options);
  ASSERT_TRUE(link.TX(262, ValueKind::Float32, 2).good());
  std::vector<std::pair<int, QString>> replies;
  for (const TrafficEvent& e : events) {
    // Sent and Received events alike carry the request frame and value kind; that is what lets a
    // reply be decoded from its event alone.
    EXPECT_EQ(e.request, build_read_frame(1, 262, 2));
    EXPECT_EQ(e.kind, 4);
    if (e.direction == TrafficDirection::Received)
      replies.emplace_back(e.attempt, verdict_text(e.verdict));
  }
  EXPECT_EQ(replies,
            (std::vector<std::pair<int, QString>>{{1, "time-out"}, {2, "CRC error"}, {3, "good"}}));
  EXPECT_EQ(decode_traffic(events.back()).values, "50");
}

// Round-trip statistics over known round trips: 1 to 100 ms.
TEST(LinkCounters, RoundTripStatistics) {
  LinkCounters counters;
  // Round trips arrive in descending order, so the percentile cannot be right by simply indexing
  // in order of arrival.
  for (int ms = 100; ms >= 1; --ms) {
    TrafficEvent e;
    e.direction = TrafficDirection::Received;
    e.bytes = QByteArray(9, '\0');
    e.verdict = {AttemptVerdict::Good, 0};
    // Events hold microseconds while the statistics are read in milliseconds.
    e.round_trip_us = ms * 1000;
    counters.add(e);
  }
  TrafficEvent silence;  // a time-out has no round trip of a reply
  silence.direction = TrafficDirection::Received;
  silence.verdict = {AttemptVerdict::TimeOut, 0};
  // If this 500 ms were counted, the maximum would be 500 instead of 100 and the number of round
  // trips 101.
  silence.round_trip_us = 500000;
  counters.add(silence);
  EXPECT_EQ(counters.round_trips(), 100u);
  EXPECT_DOUBLE_EQ(counters.round_trip_min_ms(), 1.0);
  EXPECT_DOUBLE_EQ(counters.round_trip_max_ms(), 100.0);
  // The sum of 1 to 100 is 5050, and divided by 100 replies that gives 50.5.
  EXPECT_DOUBLE_EQ(counters.round_trip_mean_ms(), 50.5);
  EXPECT_DOUBLE_EQ(counters.round_trip_p95_ms(), 95.0);
  EXPECT_EQ(counters.bytes_received(), 900u);
  counters.reset();
  // After a reset the maximum reads 0.0 rather than a leftover or undefined value.
  EXPECT_EQ(counters.round_trips(), 0u);
  EXPECT_EQ(counters.time_outs(), 0u);
  EXPECT_DOUBLE_EQ(counters.round_trip_max_ms(), 0.0);
}

struct FaultCase {
  const char* name;
  // Each number is a period in requests, and 0 leaves that fault off.
  int drop, bad_crc, wrong_address, exception;
};

class CountersAgainstFaults : public ::testing::TestWithParam<FaultCase> {};

// The counts equal what the instrument's switches did, alone and together
// (where two hit one request, the line shows the first of them).
TEST_P(CountersAgainstFaults, CountsEqualWhatTheInstrumentInjected) {
  const FaultCase& c = GetParam();
  sim::SimConfig config;
  config.faults.drop_every = c.drop;
  config.faults.bad_crc_every = c.bad_crc;
  config.faults.wrong_address_every = c.wrong_address;
  config.faults.exception_every = c.exception;
  // Shared with the core, so the test can still read the instrument's tally and request count
  // after the run.
  auto instrument = std::make_shared<sim::SimPeer>(config);
  LinkCore core;
  core.attach_peer(instrument);
  core.set_settings(LinkSettings{1, 3, 9600});
  LinkCounters counters;
  quint64 sent_bytes = 0;
  core.on_traffic = [&](const TrafficEvent& e) {
    counters.add(e);
    if (e.direction == TrafficDirection::Sent) sent_bytes += quint64(e.bytes.size());
  };
  CycleOptions options;
  options.reply_timeout_ms = kTimeout;
  RequestCycle link(core, options);
  constexpr int kReads = 60, kWrites = 10;
  int good = 0;
  for (int i = 0; i < kReads; ++i) good += link.TX(256, ValueKind::Float32, 54).good() ? 1 : 0;
  for (int i = 0; i < kWrites; ++i) good += link.TX_set(4, 0, 66, 1.5) ? 1 : 0;

  const sim::FaultTally injected = instrument->fault_tally();
  // Counts calls, not frames: retries raise attempts() but leave requests() at 70.
  EXPECT_EQ(counters.requests(), quint64(kReads + kWrites));
  EXPECT_EQ(counters.attempts(), quint64(instrument->request_count()));
  EXPECT_EQ(counters.time_outs(), quint64(injected.dropped));
  EXPECT_EQ(counters.crc_errors(), quint64(injected.bad_crc));
  EXPECT_EQ(counters.refused(AttemptVerdict::WrongAddress), quint64(injected.wrong_address));
  // Injected exceptions all carry code 4, so the count for that code and the overall count must
  // agree.
  EXPECT_EQ(counters.exceptions(4), quint64(injected.exceptions));
  EXPECT_EQ(counters.exceptions(), quint64(injected.exceptions));
  // Exceptions are left out of this total, although TrafficRow::refused() is true for them.
  EXPECT_EQ(counters.refused_total(), quint64(injected.bad_crc + injected.wrong_address));
  EXPECT_EQ(counters.good_replies(),
            counters.attempts() - quint64(injected.dropped + injected.bad_crc +
                                          injected.wrong_address + injected.exceptions));
  // A good reply ends its request, so there is one for each call that succeeded, however many
  // attempts came before it.
  EXPECT_EQ(counters.good_replies(), quint64(good));
  EXPECT_EQ(counters.bytes_sent(), sent_bytes);
  // Every reply that came whole has a round trip.
  EXPECT_EQ(counters.round_trips(), counters.attempts() - counters.time_outs());
  EXPECT_LE(counters.round_trip_min_ms(), counters.round_trip_p95_ms());
  EXPECT_LE(counters.round_trip_p95_ms(), counters.round_trip_max_ms());
  // Something was injected at all where a switch was on.
  if (c.drop) {
    // Without this check a switch that did nothing would pass, since the comparisons above would
    // match zero with zero.
    EXPECT_GT(injected.dropped, 0);
  }
  if (c.bad_crc) {
    EXPECT_GT(injected.bad_crc, 0);
  }
  if (c.wrong_address) {
    EXPECT_GT(injected.wrong_address, 0);
  }
  if (c.exception) {
    EXPECT_GT(injected.exceptions, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CountersAgainstFaults,
    ::testing::Values(FaultCase{"none", 0, 0, 0, 0}, FaultCase{"drop", 4, 0, 0, 0},
                      FaultCase{"bad_crc", 0, 3, 0, 0}, FaultCase{"wrong_address", 0, 0, 5, 0},
                      FaultCase{"exception", 0, 0, 0, 6}, FaultCase{"together", 7, 5, 3, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Every fault switch of pqsim, seen on the wire of a TCP connection, and the
// same switches flipped from a test while the program's link talks to the
// instrument in-process.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "line_client.h"
#include "sim/line_pacing.h"
#include "sim_link.h"
#include "sim_process.h"

using namespace pq;
using namespace pq::sim;
using namespace pq::sim::test;

namespace {

const QByteArray kLiveRead = build_read_frame(1, 256, 54);
constexpr int kLiveReply = 113;
const QByteArray kIdentityRead = build_read_frame(1, 2, 3);
constexpr int kIdentityReply = 11;

QByteArray identity_reply() {
  QByteArray r = QByteArray::fromHex("010306") + "PQA-30";
  append_crc(r);
  return r;
}

int differing_bits(const QByteArray& a, const QByteArray& b) {
  int bits = 0;
  for (int i = 0; i < std::min(a.size(), b.size()); ++i)
    bits += std::popcount(std::uint8_t(a[i] ^ b[i]));
  return bits;
}

struct WireCase {
  const char* name;
  QStringList switches;
  std::function<void(LineClient&)> check;
};

// `reply` with byte `at` set to `value` and its CRC made valid again.
QByteArray resealed(QByteArray reply, int at, int value) {
  reply[at] = char(value);
  reply.chop(2);
  append_crc(reply);
  return reply;
}

TEST(FaultSwitches, EachSwitchShowsOnTheWire) {
  const std::vector<WireCase> cases = {
      {"no fault",
       {},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
       }},
      {"silent",
       {"--silent"},
       [](LineClient& line) { EXPECT_TRUE(line.transact(kLiveRead, 1, 150).isEmpty()); }},
      {"no reply to every 2nd request",
       {"--drop-every", "2"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
         EXPECT_TRUE(line.transact(kIdentityRead, 1, 150).isEmpty());
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
       }},
      {"bad CRC on every 2nd reply",
       {"--bad-crc-every", "2"},
       [](LineClient& line) {
         EXPECT_TRUE(reply_passes_crc(line.transact(kLiveRead, kLiveReply)));
         const QByteArray second = line.transact(kLiveRead, kLiveReply);
         EXPECT_EQ(second.size(), kLiveReply);
         EXPECT_FALSE(reply_passes_crc(second));
         EXPECT_EQ(second.left(3), QByteArray::fromHex("01036c"));
       }},
      // Pauses and delays are long (1.5 s) and measured from before the
      // request was written: a process stalled on a busy machine only makes
      // the time longer. The first piece shows alone unless the test sleeps
      // through the whole pause.
      {"reply in pieces with a pause",
       {"--split", "80", "--split-pause", "1500"},
       [](LineClient& line) {
         QElapsedTimer since_request;
         since_request.start();
         const QByteArray first = line.transact(kLiveRead, 80, 10000);
         EXPECT_EQ(first.size(), 80) << "the first piece alone, the rest 1.5 s behind it";
         const QByteArray rest = line.read_until(kLiveReply - 80, 10000);
         EXPECT_GE(since_request.elapsed(), 1500);
         EXPECT_TRUE(reply_passes_crc(first + rest));
       }},
      {"delayed reply",
       {"--delay", "1500"},
       [](LineClient& line) {
         QElapsedTimer since_request;
         since_request.start();
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply, 10000), identity_reply());
         EXPECT_GE(since_request.elapsed(), 1500) << "nothing can come before the delay";
       }},
      {"exception reply",
       {"--exception-every", "1"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kLiveRead, 5), exception_reply(1, 3, 4));
         EXPECT_TRUE(line.read_for(50).isEmpty());  // nothing follows the 5 bytes
       }},
      {"garbage before the reply",
       {"--garbage", "7"},
       [](LineClient& line) {
         const QByteArray got = line.transact(kIdentityRead, 7 + kIdentityReply);
         ASSERT_EQ(got.size(), 7 + kIdentityReply);
         EXPECT_EQ(got.mid(7), identity_reply());
       }},
      {"garbage before every second reply only",
       {"--garbage", "3", "--garbage-every", "2"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
         const QByteArray second = line.transact(kIdentityRead, 3 + kIdentityReply);
         ASSERT_EQ(second.size(), 3 + kIdentityReply);
         EXPECT_EQ(second.mid(3), identity_reply());
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
       }},
      {"page position not 0",
       {"--page-position", "3"},
       [](LineClient& line) {
         ASSERT_EQ(line.transact(page_word_frame(0), 8).size(), 8);
         const QByteArray info = line.transact(build_read_frame(1, 0, 2), 9);
         ASSERT_TRUE(reply_passes_crc(info));
         EXPECT_EQ(bytes_to_int(info, 1) & 255, 3);
       }},
      {"lock write not answered",
       {"--ignore-lock"},
       [](LineClient& line) {
         EXPECT_TRUE(line.transact(page_word_frame(5), 8, 150).isEmpty());
         // Nor applied: page 0 still shows the live block.
         EXPECT_EQ(line.transact(kLiveRead, kLiveReply).size(), kLiveReply);
         EXPECT_EQ(line.transact(build_read_frame(1, 0, 2), 9).mid(3, 4),
                   QByteArray::fromHex("00000000"));
       }},
      {"record with a bad checksum",
       {"--bad-record", "2", "--layout", "large"},
       [](LineClient& line) {
         ASSERT_EQ(line.transact(page_word_frame(1), 8).size(), 8);
         for (int k = 0; k < 3; ++k) {
           const QByteArray block = line.transact(build_block_read_frame(1, 6 + 274 * k, 274), 553);
           ASSERT_TRUE(reply_passes_crc(block));
           EXPECT_EQ(record_checksum_ok(block, 3, 548), k != 1) << "record " << k + 1;
         }
       }},
      {"connection closed after 2 requests",
       {"--close-after", "2"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
         EXPECT_TRUE(line.peer_closed(10000));
       }},
      {"parity-like corruption",
       {"--parity-every", "1"},
       [](LineClient& line) {
         const QByteArray got = line.transact(kIdentityRead, kIdentityReply);
         ASSERT_EQ(got.size(), kIdentityReply);
         EXPECT_EQ(differing_bits(got, identity_reply()), 1);
       }},
      {"wrong address on every 2nd reply",
       {"--wrong-address-every", "2"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), identity_reply());
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), resealed(identity_reply(), 0, 2));
       }},
      {"wrong function on every reply",
       {"--wrong-function-every", "1"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, kIdentityReply), resealed(identity_reply(), 1, 4));
         QByteArray ack = line.transact(page_word_frame(0), 8);
         ASSERT_EQ(ack.size(), 8);
         EXPECT_TRUE(reply_passes_crc(ack));
         EXPECT_EQ(std::uint8_t(ack[1]), 15);
         EXPECT_EQ(line.transact(build_read_frame(1, 30, 2), 5), exception_reply(1, 4, 2));
       }},
      {"faults combined",
       {"--drop-every", "2", "--garbage", "2", "--bad-crc-every", "3"},
       [](LineClient& line) {
         EXPECT_EQ(line.transact(kIdentityRead, 13).mid(2), identity_reply());
         EXPECT_TRUE(line.transact(kIdentityRead, 1, 150).isEmpty());
         const QByteArray third = line.transact(kIdentityRead, 13);
         ASSERT_EQ(third.size(), 13);
         EXPECT_FALSE(reply_passes_crc(third.mid(2)));
       }},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim;
    ASSERT_TRUE(sim.start(QStringList{"--tcp", "0"} + c.switches));
    LineClient line;
    ASSERT_TRUE(line.connect_tcp(sim.port()));
    c.check(line);
    EXPECT_EQ(sim.stop(), 0);
  }
}

// The switches flipped mid-test while the program's link reads in-process.
TEST(FaultSwitches, FlippedWhileTheLinkRuns) {
  SimLink sim;
  RequestCycle link = sim.cycle(60);
  EXPECT_TRUE(link.TX(256, ValueKind::Float32, 54).good());

  sim.peer->update_faults([](FaultSettings& f) { f.silent = true; });
  ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_EQ(r.outcome, Outcome::NoReply);
  EXPECT_EQ(r.attempts, 3);

  FaultSettings parity;
  parity.parity_every = 1;
  sim.peer->set_faults(parity);
  EXPECT_EQ(link.TX(256, ValueKind::Float32, 54).outcome, Outcome::BadReply);
  const std::vector<ReplyChunk> chunks = sim.peer->on_bytes(kIdentityRead);
  EXPECT_EQ(std::count_if(chunks.begin(), chunks.end(),
                          [](const ReplyChunk& c) { return c.parity_error; }),
            1);

  FaultSettings every_other;
  every_other.drop_every = 2;
  sim.peer->set_faults(every_other);
  r = link.TX(256, ValueKind::Float32, 54);  // one attempt lost, the next answered
  EXPECT_TRUE(r.good());

  sim.peer->set_faults({});
  EXPECT_TRUE(link.lock_set(0));
  FaultSettings lock_lost;
  lock_lost.ignore_lock = true;
  sim.peer->set_faults(lock_lost);
  EXPECT_FALSE(link.lock_set(0));
  sim.peer->set_faults({});
  EXPECT_TRUE(link.TX(256, ValueKind::Float32, 54).good());
}

TEST(FaultSwitches, DelayAndSplitShapeTheTimedPieces) {
  SimConfig config;
  config.server.timing = {9600, 10};
  config.faults.delay_ms = 100;
  config.faults.split_bytes = 60;
  config.faults.split_pause_ms = 30;
  SimLink sim(config);
  const std::vector<ReplyChunk> chunks = sim.peer->on_bytes(kLiveRead);
  int total_ms = 0, bytes = 0;
  for (const ReplyChunk& c : chunks) {
    total_ms += c.delay_ms;
    bytes += static_cast<int>(c.bytes.size());
  }
  EXPECT_EQ(bytes, kLiveReply);
  // 8 request bytes and 113 reply bytes at 9600 baud, turnaround, delay and one pause.
  EXPECT_NEAR(total_ms, (8 + 113) * 10 * 1000.0 / 9600 + 10 + 100 + 30, 1.0);
  EXPECT_GE(chunks.front().delay_ms, 8 * 10 * 1000 / 9600 + 110);
}

// A paced reply's pieces are timed to the microsecond: the last byte comes
// when the wire brings it (121 bytes at 115200 baud: 10503 us, not 11 ms),
// and no piece comes before the wire has carried its bytes.
TEST(LinePacing, PiecesFollowTheWireToTheMicrosecond) {
  const struct {
    int baud, turnaround_ms;
  } lines[] = {{115200, 0}, {9600, 0}, {19200, 5}, {57600, 1}};
  const QByteArray reply(113, 'r');
  for (const auto& line : lines) {
    const std::vector<ReplyChunk> chunks =
        pace_reply(reply, 8, {line.baud, line.turnaround_ms}, {});
    long long at_us = 0, ms = 0;
    int bytes = 0;
    for (const ReplyChunk& c : chunks) {
      at_us += c.exact_delay_us();
      ms += c.delay_ms;
      bytes += static_cast<int>(c.bytes.size());
      const double wire_us = (8 + bytes) * 10 * 1e6 / line.baud + line.turnaround_ms * 1000.0;
      EXPECT_NEAR(at_us, wire_us, 0.51) << line.baud << " baud, " << bytes << " bytes";
    }
    EXPECT_EQ(bytes, 113);
    // The millisecond delays the in-process line counts in still add up to the same whole.
    EXPECT_NEAR(ms, at_us / 1000.0, 0.5) << line.baud;
  }
}

// The link thread reads while another thread flips faults: every request is
// handled. That no settings tear and nothing races is shown by this test run
// under ThreadSanitizer (scripts/tsan.sh), where a race fails it.
TEST(FaultSwitches, FlippingFromAnotherThreadIsSafe) {
  auto peer = std::make_shared<SimPeer>();
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      FaultSettings f;
      f.drop_every =
          i % 3 == 0 ? 0 : i % 3 + 1;  // never 1: a stall in the other thread must not drop all
      f.garbage_bytes = i % 4;
      f.bad_records = {i % 5 + 1};
      peer->set_faults(f);
    }
  });
  int answered = 0;
  for (int i = 0; i < 300; ++i) answered += peer->on_bytes(kIdentityRead).empty() ? 0 : 1;
  stop = true;
  flipper.join();
  EXPECT_GT(answered, 0);
  EXPECT_EQ(peer->request_count(), 300);
}

}  // namespace

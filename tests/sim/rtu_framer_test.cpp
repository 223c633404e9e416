// Cutting the byte stream into frames: by the function's length and the CRC,
// never by how the bytes happened to arrive.
#include "sim/rtu_framer.h"

#include <gtest/gtest.h>

#include "link/codec.h"
#include "sim_link.h"

using namespace pq;
using namespace pq::sim;
using namespace std::chrono_literals;

namespace {

QByteArray with_crc(QByteArray body) {
  append_crc(body);
  return body;
}

struct Feed {
  QByteArray bytes;
  std::chrono::milliseconds after;  // since the previous feed
};

struct FramerCase {
  const char* name;
  std::vector<Feed> feeds;
  std::vector<QByteArray> frames;
};

TEST(RtuFramer, CutsFramesByLengthAndCrcAndResynchronises) {
  const QByteArray read = build_read_frame(1, 256, 54);
  const QByteArray lock = pq::sim::test::page_word_frame(0);
  const QByteArray other = build_read_frame(9, 0, 2);
  QByteArray bad = read;
  // Flips one bit in the last CRC byte and leaves the length and all other fields intact, so the
  // CRC is the one thing that can reject the frame.
  bad[7] = char(bad[7] ^ 1);
  const QByteArray unknown = with_crc(QByteArray::fromHex("012b0e0100"));  // device identification
  // With 250 data bytes announced, the full frame would take 7 + 250 + 2 = 259 bytes. The framer
  // must not wait for them and swallow the good frame that follows.
  const QByteArray claims_long =
      QByteArray::fromHex("0110000000fafa");  // a write of 250 bytes, cut off

  // Pauses of 5 ms stay below the 20 ms gap and keep a frame together, while 50 ms exceeds it and
  // drops the unfinished bytes.
  const std::vector<FramerCase> cases = {
      {"whole read", {{read, 0ms}}, {read}},
      {"read in three pieces",
       {{read.left(2), 0ms}, {read.mid(2, 3), 5ms}, {read.mid(5), 5ms}},
       {read}},
      {"noise before a frame", {{QByteArray::fromHex("ff0013") + read, 0ms}}, {read}},
      {"two frames in one piece", {{lock + read, 0ms}}, {lock, read}},
      {"frame for another address is still a frame", {{other + read, 0ms}}, {other, read}},
      {"bad CRC then a good frame", {{bad + read, 0ms}}, {read}},
      {"cut-off long write then a good frame", {{claims_long + read, 0ms}}, {read}},
      {"silence ends an incomplete frame", {{read.left(5), 0ms}, {read, 50ms}}, {read}},
      {"unknown function with a good CRC", {{unknown, 0ms}}, {unknown}},
      {"noise only", {{QByteArray::fromHex("00ff00ff1234"), 0ms}}, {}},
  };
  for (const FramerCase& c : cases) {
    SCOPED_TRACE(c.name);
    RtuFramer framer(20ms);
    // Time is passed in as an argument, so the pauses are simulated by adding to `now` and the
    // test never sleeps.
    auto now = RtuFramer::Clock::now();
    std::vector<QByteArray> frames;
    for (const Feed& f : c.feeds) {
      now += f.after;
      // Frames are gathered over all feeds of a case, so the check covers their order and number
      // but not which feed completed them.
      for (QByteArray& frame : framer.feed(f.bytes, now)) frames.push_back(frame);
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST(RtuFramer, BytesWithinTheGapJoinTheFrame) {
  const QByteArray read = build_read_frame(1, 0, 2);
  RtuFramer framer(20ms);
  auto now = RtuFramer::Clock::now();
  EXPECT_TRUE(framer.feed(read.left(4), now).empty());
  EXPECT_EQ(framer.pending(), read.left(4));
  // 15 ms is inside the 20 ms gap, so the kept four bytes and the new ones form one frame, with
  // nothing left pending or discarded.
  EXPECT_EQ(framer.feed(read.mid(4), now + 15ms), std::vector<QByteArray>{read});
  EXPECT_TRUE(framer.pending().isEmpty());
  EXPECT_EQ(framer.discarded(), 0);
}

TEST(RtuServer, AnswersOnlyItsOwnAddressAndRefusesWhatItCannotDo) {
  pq::sim::test::SimLink sim([] {
    SimConfig c;
    c.server.address = 7;
    return c;
  }());
  EXPECT_TRUE(sim.raw(build_read_frame(1, 256, 2)).isEmpty());
  EXPECT_EQ(sim.raw(build_read_frame(7, 256, 2)).size(), 9);
  // The request for address 1 got no answer and is not counted either.
  EXPECT_EQ(sim.peer->request_count(), 1);

  QByteArray input_registers = build_read_frame(7, 256, 2);
  // The function byte changes, so the CRC is renewed below; otherwise the frame would fail its
  // check instead of being refused with exception 1.
  input_registers[1] = char(4);
  input_registers.chop(2);
  append_crc(input_registers);
  EXPECT_EQ(sim.raw(input_registers), pq::sim::test::exception_reply(7, 4, 1));
  EXPECT_EQ(sim.raw(with_crc(QByteArray::fromHex("072b0e0100"))),
            pq::sim::test::exception_reply(7, 0x2b, 1));
  // A write whose byte count does not match its register count.
  EXPECT_EQ(sim.raw(with_crc(QByteArray::fromHex("071000400002020001"))).size(), 5);
  // Two registers need four data bytes but the frame announces and carries two. It is still cut as
  // a frame by its byte count, then refused as an illegal value.
  EXPECT_EQ(sim.raw(with_crc(QByteArray::fromHex("071000400002020001"))),
            pq::sim::test::exception_reply(7, 16, 3));
}

}  // namespace

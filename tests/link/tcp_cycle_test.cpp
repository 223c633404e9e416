// The request cycle over a real TCP connection (loopback) to a scripted
// converter: replies are taken when the expected number of bytes is there.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>

#include "link/request_cycle.h"
#include "link/scripted_tcp_peer.h"

using namespace pq;
using pq::test::FakePeer;

namespace {

constexpr int kTimeout = 150;   // paths that end in a time-out
constexpr int kPatient = 5000;  // paths that must get their reply, however loaded the machine

// Waits (without a wall-clock bound that matters) until `done`.
bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) QThread::msleep(1);
  return done();
}

QByteArray live_reply() {
  QByteArray data;
  for (int k = 0; k < 27; ++k) data.append(float_to_bytes(float(k)));
  return test::read_reply(1, data);  // 113 bytes
}

class TcpCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core.set_settings(LinkSettings{1, 1, 9600});
    core.set_network_mode(true);
    QString error;
    ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", server.port(), 2000, &error))
        << error.toStdString();
  }
  RequestCycle cycle(int timeout_ms = kTimeout) {
    CycleOptions o;
    o.reply_timeout_ms = timeout_ms;
    return RequestCycle(core, o);
  }
  test::ScriptedTcpPeer server;
  LinkCore core;
};

TEST_F(TcpCycleTest, ReplySplitOverTwoArrivalsIsTakenWhole) {
  const QByteArray reply = live_reply();
  ASSERT_EQ(reply.size(), 113);
  server.script().script({ReplyChunk{0, reply.left(60)}, ReplyChunk{20, reply.mid(60)}});
  RequestCycle link = cycle(kPatient);
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  ASSERT_TRUE(r.good());
  EXPECT_EQ(r.values.size(), 27u);
  EXPECT_EQ(r.values[26], 26.0);
  EXPECT_EQ(server.script().written().size(), 1u);
  EXPECT_EQ(core.expected_reply_length(), 0);
}

TEST_F(TcpCycleTest, BytesBeyondTheExpectedLengthAreIgnored) {
  server.script().script(FakePeer::whole(live_reply() + QByteArray("\xAA\xBB\xCC", 3)));
  RequestCycle link = cycle(kPatient);
  EXPECT_TRUE(link.TX(256, ValueKind::Float32, 54).good());
}

TEST_F(TcpCycleTest, ExceptionReplyEndsTheReadAtOnceWithItsCode) {
  server.script().script(FakePeer::whole(test::exception_reply(1, 3, 2)));
  RequestCycle link = cycle(kPatient);
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_EQ(r.outcome, Outcome::Exception);
  EXPECT_EQ(r.exception_code, 2);
  EXPECT_EQ(r.attempts, 1);
  EXPECT_EQ(server.script().written().size(), 1u);
  EXPECT_EQ(core.reply_state(), ReplyBad);
  EXPECT_EQ(core.expected_reply_length(), 0);
}

TEST_F(TcpCycleTest, ShortReplyStaysBelowTheExpectedLengthAndTimesOut) {
  for (int i = 0; i < 3; ++i) server.script().script(FakePeer::whole(live_reply().left(50)));
  RequestCycle link = cycle();
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_EQ(r.outcome, Outcome::NoReply);
  EXPECT_EQ(r.attempts, 3);
  EXPECT_EQ(core.reply_state(), ReplyNone);
  // The time-out leaves no stale expected length behind for a later write.
  EXPECT_EQ(core.expected_reply_length(), 0);
}

TEST_F(TcpCycleTest, LateReplyOfAnEarlierRequestDoesNotSettleTheNextOne) {
  // A write whose acknowledgement arrives well after the reply timer.
  server.script().script(FakePeer::whole(test::write_reply(1, 0), 1000));
  RequestCycle link = cycle();
  EXPECT_FALSE(link.lock_set(0));
  // The late acknowledgement lands in the socket before the next request.
  ASSERT_TRUE(wait_for([&] { return server.bytes_sent() == 8; }));
  server.script().script(FakePeer::whole(live_reply(), 10));
  const ReadResult r = cycle(kPatient).TX(256, ValueKind::Float32, 54);
  ASSERT_TRUE(r.good());
  EXPECT_EQ(r.values[1], 1.0);
  // Taken on the first attempt: the stale bytes were not read as its reply.
  EXPECT_EQ(server.script().written().size(), 2u);
}

TEST_F(TcpCycleTest, WriteWaitsForItsEightBytes) {
  const QByteArray ack = test::write_reply(1, 0);
  server.script().script({ReplyChunk{0, ack.left(3)}, ReplyChunk{20, ack.mid(3)}});
  EXPECT_TRUE(cycle(kPatient).lock_set(0));
  // An exception reply to a write is no success.
  server.script().script(FakePeer::whole(test::exception_reply(1, 0x10, 2)));
  EXPECT_FALSE(cycle().lock_set(0));
}

TEST_F(TcpCycleTest, AClosedConnectionFailsAtOnce) {
  core.tcp().close();
  RequestCycle link = cycle();
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_EQ(r.outcome, Outcome::NotSent);
  EXPECT_TRUE(server.script().written().empty());
}

}  // namespace

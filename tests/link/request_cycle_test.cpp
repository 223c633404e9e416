// The request cycle against a scripted instrument on the in-process line
// (serial semantics), with the reply timer shortened by the test.
#include "link/request_cycle.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "link/fail_counter.h"
#include "link/fake_peer.h"
#include "link/inproc_transport.h"
#include "link/page_lock.h"
#include "support/scripted_prompter.h"

using namespace pq;
using pq::test::FakePeer;

namespace {

// Reply timer in milliseconds. A silent attempt costs this long, so a read that uses up its three
// attempts takes about 120 ms; replies meant to be late are given as multiples of it.
constexpr int kTimeout = 40;

// Data bytes of a read reply: each float adds four bytes, so two values answer a read of four
// registers.
QByteArray floats(std::initializer_list<float> values) {
  QByteArray data;
  for (float v : values) data.append(float_to_bytes(v));
  return data;
}

// Joins a LinkCore to a FakePeer that answers from a script and records the frames written to it,
// with no real device. Tests with a table call SetUp again for each case: this gives a new peer
// with an empty script and no written frames, and puts the settings back, while `core` and
// `traffic` live on through the whole test.
class RequestCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer = std::make_shared<FakePeer>();
    core.attach_peer(peer);
    // In order: instrument address, port, baud rate. The port must be above 0 even with a peer
    // attached, or the requests are not sent.
    core.set_settings(LinkSettings{1, 3, 9600});
    core.on_traffic = [this](const TrafficEvent& e) { traffic.push_back(e); };
  }
  // Builds a request cycle on the shared core with the short timer. The gate is passed as a bare
  // pointer, so it has to outlive the cycle; the tests declare their counter before the cycle for
  // that reason.
  RequestCycle cycle(WriteGate* gate = nullptr) {
    CycleOptions o;
    o.reply_timeout_ms = kTimeout;
    o.gate = gate;
    return RequestCycle(core, o);
  }
  std::shared_ptr<FakePeer> peer;
  LinkCore core;
  std::vector<TrafficEvent> traffic;
};

TEST_F(RequestCycleTest, GoodReplyIsDecoded) {
  peer->script(FakePeer::whole(test::read_reply(1, floats({230.0f, 1.5f}))));
  RequestCycle link = cycle();
  const ReadResult r = link.TX(256, ValueKind::Float32, 4);
  ASSERT_TRUE(r.good());
  // Both numbers are exact in a 32-bit float, so they can be compared as doubles without a
  // tolerance.
  EXPECT_EQ(r.values, (std::vector<double>{230.0, 1.5}));
  EXPECT_EQ(core.reply_state(), ReplyGood);
  ASSERT_EQ(peer->written().size(), 1u);
  EXPECT_EQ(peer->written()[0], build_read_frame(1, 256, 4));
  // Guards the two index accesses that follow.
  ASSERT_GE(traffic.size(), 2u);
  EXPECT_EQ(traffic[0].direction, TrafficDirection::Sent);
  EXPECT_EQ(traffic[1].direction, TrafficDirection::Received);
}

// The trace stamps a frame when it goes out, not when its reply is in.
TEST_F(RequestCycleTest, SentFrameIsStampedBeforeTheReplyArrives) {
  constexpr int kReplyAfterMs = 150;
  peer->script(FakePeer::whole(test::read_reply(1, floats({230.0f})), kReplyAfterMs));
  CycleOptions o;
  // Far above the 150 ms delay, so that a slow machine does not cause a second attempt and with it
  // another Sent event.
  o.reply_timeout_ms = 5000;
  RequestCycle link(core, o);
  ASSERT_TRUE(link.TX(256, ValueKind::Float32, 2).good());
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_EQ(traffic[0].direction, TrafficDirection::Sent);
  EXPECT_EQ(traffic[1].direction, TrafficDirection::Received);
  // The line holds the reply back at least this long after the write.
  EXPECT_GE(traffic[0].time.msecsTo(traffic[1].time), kReplyAfterMs - 20);
}

TEST_F(RequestCycleTest, ReadRetriesUntilAGoodReplyAndGivesUpAfterThree) {
  struct Case {
    const char* name;
    std::vector<FakePeer::Reply> replies;
    bool good;
    Outcome outcome;
    // Frames expected on the line, which must also equal the attempts the result reports.
    std::size_t frames;
  };
  const QByteArray good = test::read_reply(1, floats({7.0f}));
  QByteArray corrupt = good;
  // Byte 4 is the second data byte, after address, function, byte count and the first one. The CRC
  // is left as it was. 7.0 is 40 E0 00 00, and the flipped bit makes it 40 A0 00 00, which is 5.0:
  // a reply taken without checking the CRC would give a believable wrong value.
  corrupt[4] = char(corrupt[4] ^ 0x40);
  // The late reply is due at 120 ms, after the first attempt has ended at 40 ms, so the second
  // attempt has to succeed on its own reply. With garbage in front, the 9 bytes of a good reply
  // are shifted by one; the cycle does not search for the start of the frame but asks again.
  const std::vector<Case> cases = {
      {"good on the second attempt",
       {FakePeer::silence(), FakePeer::whole(good)},
       true,
       Outcome::Good,
       2},
      {"CRC error then good",
       {FakePeer::whole(corrupt), FakePeer::whole(good)},
       true,
       Outcome::Good,
       2},
      {"silent instrument",
       {FakePeer::silence(), FakePeer::silence(), FakePeer::silence()},
       false,
       Outcome::NoReply,
       3},
      {"three CRC errors",
       {FakePeer::whole(corrupt), FakePeer::whole(corrupt), FakePeer::whole(corrupt)},
       false,
       Outcome::BadReply,
       3},
      // The instrument refused the request: it would answer the same again.
      {"exception reply",
       {FakePeer::whole(test::exception_reply(1, 3, 2))},
       false,
       Outcome::Exception,
       1},
      // A reply that arrives after the reply timer belongs to no attempt.
      {"late reply then good",
       {FakePeer::whole(good, kTimeout * 3), FakePeer::whole(good)},
       true,
       Outcome::Good,
       2},
      {"parity error then good",
       {{ReplyChunk{0, good, true}}, FakePeer::whole(good)},
       true,
       Outcome::Good,
       2},
      {"garbage before the reply",
       {FakePeer::whole(QByteArray("\x55", 1) + good), FakePeer::whole(good)},
       true,
       Outcome::Good,
       2},
      {"reply in pieces",
       {{ReplyChunk{0, good.left(4)}, ReplyChunk{5, good.mid(4)}}},
       true,
       Outcome::Good,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new peer for each case, or replies left over from the case before would answer this one.
    SetUp();
    for (const auto& r : c.replies) peer->script(r);
    RequestCycle link = cycle();
    const ReadResult r = link.TX(300, ValueKind::Float32, 2);
    EXPECT_EQ(r.good(), c.good);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(peer->written().size(), c.frames);
    // Each attempt writes one frame, so the peer's count and the result's count have to agree.
    EXPECT_EQ(r.attempts, int(c.frames));
    if (c.good) {
      EXPECT_EQ(r.values, std::vector<double>{7.0});
    } else {
      // A failed read still gives one value for the two registers asked for, and it is 0.0. The
      // caller must look at good() first, as the number alone cannot be told from a true zero.
      EXPECT_EQ(r.values, std::vector<double>{0.0});  // the failure result
      EXPECT_NE(core.reply_state(), ReplyGood);
    }
  }
}

// `reply` with byte `at` set to `value` and its CRC made valid again.
QByteArray resealed(QByteArray reply, int at, int value) {
  // `at` must lie before the last two bytes: those are the old CRC and are cut off next, and a
  // change made there would be lost.
  reply[at] = char(value);
  reply.chop(2);
  append_crc(reply);
  return reply;
}

// Replies with a valid CRC that are not the answer to the request: each is a
// bad reply, and the next attempt follows.
TEST_F(RequestCycleTest, RepliesThatAreNotTheAnswerAreRefused) {
  const QByteArray read_ok = test::read_reply(1, floats({7.0f}));  // to a read of 2 from 300
  const QByteArray write_ok = test::write_reply(1, 130);
  const QByteArray exception = test::exception_reply(1, 3, 2);
  enum Request { Read, Write };
  struct Case {
    const char* name;
    Request request;
    QByteArray reply;
  };
  // "Wrong byte count" announces 6 bytes where 2 registers call for 4. The exceptions differ in
  // function or address from the request: a read uses function 3 and a write function 0x10, so an
  // exception for function 3 does not answer a write.
  const std::vector<Case> cases = {
      {"read: another address", Read, resealed(read_ok, 0, 7)},
      {"read: another function", Read, resealed(read_ok, 1, 4)},
      {"read: wrong byte count", Read, resealed(read_ok, 2, 6)},
      {"read: exception of another function", Read, test::exception_reply(1, 4, 2)},
      {"read: exception from another address", Read, test::exception_reply(2, 3, 2)},
      {"read: exception with a bad CRC", Read, resealed(exception, 2, 2).left(4) + char(0)},
      {"read: short exception", Read, exception.left(4)},
      {"read: a write's acknowledgement", Read, resealed(write_ok, 1, 3).left(9)},
      {"write: another address", Write, resealed(write_ok, 0, 2)},
      {"write: another function", Write, resealed(write_ok, 1, 0x0F)},
      {"write: echo of another register", Write, test::write_reply(1, 131)},
      {"write: echo of another count", Write, resealed(write_ok, 5, 1)},
      {"write: exception of another function", Write, test::exception_reply(1, 3, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    RequestCycle link = cycle();
    if (c.request == Read) {
      // The default reply answers all three attempts alike, so the read cannot succeed on a retry.
      // The lambda refers to an entry of `cases`, which outlives the peer's use of it.
      peer->set_default([&](const QByteArray&) { return FakePeer::whole(c.reply); });
      const ReadResult r = link.TX(300, ValueKind::Float32, 2);
      EXPECT_EQ(r.outcome, Outcome::BadReply);
      EXPECT_EQ(r.attempts, 3);
      EXPECT_EQ(r.values, std::vector<double>{0.0});
    } else {
      // A write makes a single attempt, so one scripted reply is enough.
      peer->script(FakePeer::whole(c.reply));
      EXPECT_FALSE(link.TX_set(4, 0, 130, 5.5));
      EXPECT_EQ(link.last_outcome(), Outcome::BadReply);
      EXPECT_EQ(peer->written().size(), 1u);
    }
    EXPECT_EQ(core.reply_state(), ReplyBad);
  }

  // What is confirmed: the true answers, and a block read whatever its byte
  // count byte says (2 x 274 does not fit it).
  SetUp();
  RequestCycle link = cycle();
  peer->script(FakePeer::whole(read_ok));
  EXPECT_TRUE(link.TX(300, ValueKind::Float32, 2).good());
  peer->script(FakePeer::whole(write_ok));
  EXPECT_TRUE(link.TX_set(4, 0, 130, 5.5));
  // 274 registers give 548 data bytes, more than the 255 a single byte can express. TX2 therefore
  // takes the reply even with 0 in the count byte.
  QByteArray block = test::read_reply(1, QByteArray(548, '\x5A'));
  peer->script(FakePeer::whole(resealed(block, 2, 0)));
  EXPECT_TRUE(link.TX2(6, 274).good());
  peer->script(FakePeer::whole(test::read_reply(1, QByteArray(250, '\x01'))));
  // 125 registers are 250 bytes, which still fits the count byte. TX does examine that byte, so
  // the same reply with a count of 0 is refused below, on every attempt.
  EXPECT_TRUE(link.TX(6, ValueKind::Int16, 125).good());  // the largest standard read
  const QByteArray miscounted = resealed(test::read_reply(1, QByteArray(250, '\x01')), 2, 0);
  peer->set_default([&](const QByteArray&) { return FakePeer::whole(miscounted); });
  EXPECT_EQ(link.TX(6, ValueKind::Int16, 125).outcome, Outcome::BadReply);
}

// Every attempt's verdict is kept on the request, in order; the outcome is
// the last one's.
TEST_F(RequestCycleTest, EachAttemptsVerdictIsKept) {
  const QByteArray good = test::read_reply(1, floats({7.0f}));
  QByteArray corrupt = good;
  corrupt[4] = char(corrupt[4] ^ 0x40);
  using V = AttemptVerdict;
  struct Case {
    const char* name;
    std::vector<FakePeer::Reply> replies;
    std::vector<V> verdicts;
    Outcome outcome;
  };
  // The chunk marked with a parity error carries a reply that is otherwise good, so the verdict
  // has to come from the mark and not from the CRC. The last case stops after two attempts,
  // because an exception ends the request.
  const std::vector<Case> cases = {
      {"time-out, CRC error, good",
       {FakePeer::silence(), FakePeer::whole(corrupt), FakePeer::whole(good)},
       {V::TimeOut, V::CrcError, V::Good},
       Outcome::Good},
      {"another address, another function, wrong count",
       {FakePeer::whole(resealed(good, 0, 7)), FakePeer::whole(resealed(good, 1, 4)),
        FakePeer::whole(resealed(good, 2, 6))},
       {V::WrongAddress, V::WrongFunction, V::WrongCount},
       Outcome::BadReply},
      {"parity error, then the instrument refuses",
       {{ReplyChunk{0, good, true}}, FakePeer::whole(test::exception_reply(1, 3, 2))},
       {V::ParityError, V::Exception},
       Outcome::Exception},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const auto& r : c.replies) peer->script(r);
    RequestCycle link = cycle();
    const ReadResult r = link.TX(300, ValueKind::Float32, 2);
    EXPECT_EQ(r.outcome, c.outcome);
    std::vector<V> seen;
    // Only the verdicts are compared; their order is the order of the attempts.
    for (const AttemptRecord& a : r.attempt_log) seen.push_back(a.verdict);
    EXPECT_EQ(seen, c.verdicts);
    // The log is held both by the result and by the cycle, and both must cover the same request.
    ASSERT_EQ(link.last_attempts().size(), c.verdicts.size());
    if (c.outcome == Outcome::Exception) {
      // The text names the code the instrument sent, here 2.
      EXPECT_EQ(attempt_text(r.attempt_log.back()), "exception 2");
    }
  }

  // A write's acknowledgement of another register.
  SetUp();
  RequestCycle link = cycle();
  peer->script(FakePeer::whole(test::write_reply(1, 131)));
  EXPECT_FALSE(link.TX_set(4, 0, 130, 5.5));
  // One attempt, so one record, although the acknowledgement was well formed and had a valid CRC.
  // Register 131 was confirmed where 130 was written.
  ASSERT_EQ(link.last_attempts().size(), 1u);
  EXPECT_EQ(link.last_attempts()[0].verdict, V::WrongEcho);
  EXPECT_EQ(attempt_text(link.last_attempts()[0]), "wrong echo");
}

TEST_F(RequestCycleTest, ExceptionReplyEndsTheRequestWithinOneReplysTime) {
  // A reply timer far longer than the test may take: only recognising the
  // 5 bytes lets these requests end.
  CycleOptions o;
  o.reply_timeout_ms = 60000;
  RequestCycle link(core, o);
  const QByteArray exception = test::exception_reply(1, 3, 2);
  // The 5 bytes come as 2 and 3. The first piece is too short to be judged, so the cycle has to go
  // on collecting and look again when the rest is in.
  peer->script({ReplyChunk{5, exception.left(2)}, ReplyChunk{5, exception.mid(2)}});
  const ReadResult r = link.TX(300, ValueKind::Float32, 2);
  EXPECT_EQ(r.outcome, Outcome::Exception);
  EXPECT_EQ(r.exception_code, 2);
  EXPECT_EQ(r.attempts, 1);
  // Both pieces joined and nothing else, with no bytes left from earlier traffic.
  EXPECT_EQ(core.receive_buffer(), exception);
  // The page lock is a write, so its exception is one for function 0x10.
  peer->script(FakePeer::whole(test::exception_reply(1, 0x10, 4)));
  EXPECT_FALSE(link.lock_set(0));
  EXPECT_EQ(link.last_outcome(), Outcome::Exception);
  EXPECT_EQ(link.last_exception_code(), 4);
  // A block read waits for 553 bytes, yet the 5 of an exception must end it too.
  peer->script(FakePeer::whole(test::exception_reply(1, 3, 3)));
  const ReadResult block = link.TX2(6, 274);
  EXPECT_EQ(block.outcome, Outcome::Exception);
  EXPECT_EQ(block.exception_code, 3);
  // Three requests, one frame each: an exception is not followed by a retry, for reads either.
  EXPECT_EQ(peer->written().size(), 3u);
}

TEST_F(RequestCycleTest, TimeOutStateTellsSilenceFromBytesWaiting) {
  RequestCycle link = cycle();
  // Nothing is scripted, so not one byte arrives and the state is ReplyNone.
  link.TX(0, ValueKind::Int16, 2);
  EXPECT_EQ(core.reply_state(), ReplyNone);
  // Two bytes are the start of a reply that does not go on. The timer runs out as before, but
  // because something was received the state is ReplyBad.
  peer->set_default([](const QByteArray&) { return FakePeer::whole(QByteArray("\x01\x03", 2)); });
  link.TX(0, ValueKind::Int16, 2);
  EXPECT_EQ(core.reply_state(), ReplyBad);
}

TEST_F(RequestCycleTest, WriteMakesOneAttempt) {
  RequestCycle link = cycle();
  QElapsedTimer clock;
  clock.start();
  // With an empty script the peer stays silent, and still only one frame is written: a write is
  // not repeated, unlike a read.
  EXPECT_FALSE(link.TX_set(4, 0, 130, 5.5f));
  EXPECT_EQ(peer->written().size(), 1u);
  peer->script(FakePeer::whole(test::write_reply(1, 130)));
  EXPECT_TRUE(link.TX_set(4, 0, 130, 5.5f));
  EXPECT_EQ(peer->written().back(), build_write_frame(1, 4, 0, 130, 5.5f));
}

TEST_F(RequestCycleTest, NothingIsSentWithoutAPortOrWithAnAddressOutsideAByte) {
  // A stale good reply in the receive buffer must not be decoded as the answer.
  peer->script(FakePeer::whole(test::read_reply(1, floats({42.0f}))));
  RequestCycle link = cycle();
  ASSERT_TRUE(link.TX(0, ValueKind::Float32, 2).good());
  // Port 0 and a negative port mean no port; 256 and -1 are the nearest addresses outside 0 to
  // 255. All four must be stopped before the line is touched.
  for (LinkSettings s : {LinkSettings{1, 0, 9600}, LinkSettings{1, -4, 9600},
                         LinkSettings{256, 3, 9600}, LinkSettings{-1, 3, 9600}}) {
    core.set_settings(s);
    const ReadResult r = link.TX(0, ValueKind::Float32, 2);
    EXPECT_FALSE(r.good());
    EXPECT_EQ(r.outcome, Outcome::NotSent);
    // 0.0 and not 42.0, which the first read left in the receive buffer.
    EXPECT_EQ(r.values, std::vector<double>{0.0});
    EXPECT_FALSE(link.TX_set(1, 0, 0, 0));
    EXPECT_FALSE(link.TX2(6, 274).good());
  }
  // Still the one frame of the good read, after three refused requests for each of the four
  // settings.
  EXPECT_EQ(peer->written().size(), 1u);
}

TEST_F(RequestCycleTest, BlockReadAndThreeRegisterRead) {
  QByteArray block;
  for (int i = 0; i < 274 * 2; ++i) block.append(char(i));
  // Answers only the exact block read frame, with 255 data bytes, so 260 bytes in all where 553
  // are needed. Any other frame gets no reply, which the last part of this test relies on.
  peer->set_default([&](const QByteArray& frame) {
    if (frame == build_block_read_frame(1, 6, 274))
      return FakePeer::whole(test::read_reply(1, block.left(255)) /*wrong length*/);
    return FakePeer::Reply{};
  });
  RequestCycle link = cycle();
  EXPECT_FALSE(link.TX2(6, 274).good());  // 3 attempts of a short reply
  EXPECT_EQ(peer->written().size(), 3u);

  // A reply of the full length: 548 data bytes plus header and CRC.
  QByteArray full;
  // 0x24 is 36, the low byte of 548 (548 - 2 x 256), so this is what remains of the true length in
  // one byte.
  full.append(char(1)).append(char(3)).append(char(0x24));  // byte count not examined
  full.append(block);
  append_crc(full);
  peer->script(FakePeer::whole(full));
  const ReadResult read = link.TX2(6, 274);
  EXPECT_TRUE(read.good());
  EXPECT_EQ(read.attempts, 1);
  // 3 bytes of header, 548 of data and 2 of CRC; the reply is handed over whole, so the data
  // starts at byte 3.
  EXPECT_EQ(read.reply.size(), 553);
  EXPECT_EQ(read.reply.mid(3, 548), block);

  // Three registers hold six characters, which come back as text with the trailing space kept.
  peer->script(FakePeer::whole(test::read_reply(1, QByteArray("PQ-3A ", 6))));
  EXPECT_EQ(link.para_call(2), QByteArray("PQ-3A "));
  const auto before = peer->written().size();
  // Neither the script nor the default answers this frame, so the call meets silence. It gives a
  // fixed text and no error, and it does not retry.
  EXPECT_EQ(link.para_call(5), QByteArray("  "));  // one attempt, two spaces
  EXPECT_EQ(peer->written().size(), before + 1);
}

TEST_F(RequestCycleTest, PageLockAndCheckMessages) {
  struct Case {
    const char* name;
    bool lock_answered;
    // The second of the two registers read. Its low byte is the page position and the high byte is
    // ignored: 0x0100 counts as position 0, and 0x0203 is reported as page 3.
    std::optional<int> register1;  // none: page read fails
    bool confirmed;
    QString message;
  };
  const std::vector<Case> cases = {
      {"position 0", true, 0, true, ""},
      {"high byte set, low byte 0", true, 0x0100, true, ""},
      {"position 5", true, 0x0005, false, "页面位置为第5页，请重新定位！"},
      {"position 3 with a high byte", true, 0x0203, false, "页面位置为第3页，请重新定位！"},
      {"page read fails", true, std::nullopt, false, "召测页面信息失败！\n\r"},
      {"lock not answered", false, 0, false, "锁定0页数据失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.lock_answered)
      peer->script(FakePeer::whole(test::write_reply(1, 0)));
    else
      peer->script(FakePeer::silence());
    // Register 0 is sent as zero and register 1 follows, high byte first. Without a value nothing
    // is scripted, so the page read meets silence on each attempt.
    if (c.register1) {
      QByteArray data("\x00\x00", 2);
      data.append(char(*c.register1 >> 8)).append(char(*c.register1 & 0xFF));
      peer->script(FakePeer::whole(test::read_reply(1, data)));
    }
    RequestCycle link = cycle();
    const PageCheck check = lock_and_check_page(link);
    EXPECT_EQ(check.confirmed, c.confirmed);
    EXPECT_EQ(check.message, c.message);
    // The first frame has to be the lock, writing 0 to register 0; the position is read only once
    // that is acknowledged.
    EXPECT_EQ(peer->written()[0], build_write_frame(1, 1, 0, 0, 0.0f));
    if (!c.lock_answered) {
      EXPECT_EQ(peer->written().size(), 1u);  // nothing is read
    }
  }
}

TEST_F(RequestCycleTest, FailureCounterAsksAfterTheFifthAndEveryFurtherSixth) {
  test::ScriptedPrompter prompter;
  FailCounter counter(prompter);
  RequestCycle link = cycle(&counter);
  // Five failed writes: no question yet.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(link.TX_set(1, 0, 64, 1));
  // The question belongs to the start of the next request and not to the fifth failure, so the
  // count stands at 5 with nothing asked.
  EXPECT_EQ(counter.fail_count(), 5);
  EXPECT_TRUE(prompter.asked().empty());
  // The next write asks first; OK goes on, and the failure moves the count to 6.
  prompter.script({PromptAnswer::Ok});
  EXPECT_FALSE(link.TX_set(1, 0, 64, 1));
  // The text gives the count before this write, which is 5; the write's own failure is added
  // afterwards.
  ASSERT_EQ(prompter.texts(), QStringList{"通讯失败：5次,继续吗？"});
  EXPECT_EQ(counter.fail_count(), 6);
  // Counts 6 to 10: no question. A failed read counts too.
  EXPECT_FALSE(link.TX(64, ValueKind::Int32, 2).good());
  for (int i = 0; i < 4; ++i) link.TX_set(1, 0, 64, 1);
  EXPECT_EQ(counter.fail_count(), 11);
  EXPECT_EQ(prompter.asked().size(), 1u);
  // Cancel at 11: nothing more leaves the program.
  prompter.script({PromptAnswer::Cancel});
  const auto sent = peer->written().size();
  EXPECT_FALSE(link.TX_set(1, 0, 64, 1));
  // Cancel sets the count to -1, and this marks the cycle as stopped: the following write is
  // skipped without a question, so only one answer had to be scripted.
  EXPECT_EQ(counter.fail_count(), -1);
  EXPECT_FALSE(link.TX_set(1, 0, 66, 1));
  EXPECT_EQ(peer->written().size(), sent);
  EXPECT_EQ(prompter.texts().last(), "通讯失败：11次,继续吗？");
  // Skipped sets a request held back by the user's choice apart from NotSent, where port or
  // address prevents it.
  EXPECT_EQ(link.last_outcome(), Outcome::Skipped);
}

TEST_F(RequestCycleTest, FailureCounterSeesExceptionsAndRequestsThatCannotBeSent) {
  test::ScriptedPrompter prompter;
  FailCounter counter(prompter);
  RequestCycle link = cycle(&counter);
  peer->script(FakePeer::whole(test::exception_reply(1, 0x10, 2)));
  EXPECT_FALSE(link.TX_set(4, 0, 130, 1.0));
  peer->script(FakePeer::whole(test::exception_reply(1, 3, 2)));
  EXPECT_FALSE(link.TX(300, ValueKind::Float32, 2).good());
  core.set_settings(LinkSettings{1, 0, 9600});  // no port
  EXPECT_FALSE(link.TX_set(4, 0, 130, 1.0));
  // Two exceptions and one request that could not be sent count alike, one each. Only two frames
  // are on record, as the third request did not reach the line.
  EXPECT_EQ(counter.fail_count(), 3);
  EXPECT_EQ(peer->written().size(), 2u);
}

TEST_F(RequestCycleTest, OkAfterQuestionAsksAgainWhileWritesSucceed) {
  test::ScriptedPrompter prompter;
  // Gives OK to every question, however many come.
  prompter.set_fallback(PromptAnswer::Ok);
  FailCounter counter(prompter);
  RequestCycle link = cycle(&counter);
  // Five silent failures bring the count to the value at which the next request asks.
  for (int i = 0; i < 5; ++i) link.TX_set(1, 0, 64, 1);
  peer->set_default([](const QByteArray&) { return FakePeer::whole(test::write_reply(1, 64)); });
  EXPECT_TRUE(link.TX_set(1, 0, 64, 1));
  EXPECT_TRUE(link.TX_set(1, 0, 64, 1));
  // A success neither lowers nor clears the count. It stays at 5, so each of the two good writes
  // was preceded by a question of its own.
  EXPECT_EQ(counter.fail_count(), 5);
  EXPECT_EQ(prompter.asked().size(), 2u);
}

}  // namespace

namespace {

TEST(LinkCoreLines, AnAttachedInstrumentStaysWhenThePortResolverChanges) {
  auto peer = std::make_shared<FakePeer>();
  // Acknowledges register 0, the one the page lock writes.
  peer->set_default([](const QByteArray&) { return FakePeer::whole(test::write_reply(1, 0)); });
  LinkCore core;
  core.set_settings(LinkSettings{1, 1, 9600});
  core.attach_peer(peer);
  // The resolver names a device that does not exist. The lock below can therefore succeed only if
  // the attached peer is still in use and the path is not opened.
  core.set_port_resolver([](int) { return QStringLiteral("/nonexistent/tty"); });
  RequestCycle link(core);
  EXPECT_TRUE(link.lock_set(0));
  EXPECT_EQ(peer->written().size(), 1u);
  // Detached: back on the serial line, whose device does not exist.
  core.attach_peer(nullptr);
  EXPECT_FALSE(link.lock_set(0));
  // The device cannot be opened, so the outcome is NotSent and not a missing reply.
  EXPECT_EQ(link.last_outcome(), Outcome::NotSent);
}

}  // namespace

// The request cycle on a Modbus TCP line, against a scripted gateway on the
// in-process line and on TCP loopback: each reply is built by hand from the
// request's transaction id, and every case says what the request must come
// to and each attempt's verdict. The same table runs on both lines.
#include <gtest/gtest.h>

#include <functional>

#include "link/fake_peer.h"
#include "link/page_lock.h"
#include "link/request_cycle.h"
#include "link/scripted_tcp_peer.h"
#include "link/traffic_decode.h"
#include "sim/sim_peer.h"

using namespace pq;
using pq::test::FakePeer;

namespace {

constexpr int kTimeout = 300;
constexpr int kAddress = 7;

int u16(const QByteArray& b, int at) {
  return (std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]);
}

// A Modbus TCP frame field by field.
QByteArray mbap(int transaction, int protocol, int length, int unit, const QByteArray& pdu) {
  QByteArray f;
  for (int v : {transaction, protocol, length}) {
    f.append(char(v >> 8));
    f.append(char(v & 0xFF));
  }
  f.append(char(unit));
  f.append(pdu);
  return f;
}

QByteArray read_pdu(int registers, int byte_count = -1) {
  QByteArray pdu;
  pdu.append(char(3));
  pdu.append(char(byte_count >= 0 ? byte_count : 2 * registers));
  for (int i = 0; i < registers; ++i) {
    pdu.append(char(0));
    pdu.append(char(10 + i));
  }
  return pdu;
}

// The gateway's reply to the request `written`, built from its header.
using Answer = std::function<FakePeer::Reply(const QByteArray& written)>;

int tid(const QByteArray& written) { return u16(written, 0); }

FakePeer::Reply frame(const QByteArray& bytes) { return FakePeer::whole(bytes); }

QByteArray good(const QByteArray& written, int registers = 2) {
  return mbap(tid(written), 0, 3 + 2 * registers, kAddress, read_pdu(registers));
}

struct Case {
  const char* name;
  std::vector<Answer> answers;  // one per attempt, in order
  Outcome outcome;
  std::vector<AttemptVerdict> verdicts;
  int dropped = 0;  // late replies dropped while waiting
};

std::vector<Case> cases() {
  using V = AttemptVerdict;
  const Answer good_reply = [](const QByteArray& w) { return frame(good(w)); };
  return {
      {"good", {good_reply}, Outcome::Good, {V::Good}},
      {"wrong transaction id, then good",
       {[](const QByteArray& w) {
          return frame(mbap(tid(w) ^ 0x8000, 0, 7, kAddress, read_pdu(2)));
        },
        good_reply},
       Outcome::Good,
       {V::WrongTransaction, V::Good}},
      {"wrong protocol id",
       {[](const QByteArray& w) { return frame(mbap(tid(w), 1, 7, kAddress, read_pdu(2))); },
        good_reply},
       Outcome::Good,
       {V::WrongProtocol, V::Good}},
      {"wrong length",
       {[](const QByteArray& w) { return frame(mbap(tid(w), 0, 9, kAddress, read_pdu(3))); },
        good_reply},
       Outcome::Good,
       {V::WrongLength, V::Good}},
      {"wrong unit id",
       {[](const QByteArray& w) { return frame(mbap(tid(w), 0, 7, kAddress + 1, read_pdu(2))); },
        good_reply},
       Outcome::Good,
       {V::WrongAddress, V::Good}},
      {"wrong function",
       {[](const QByteArray& w) {
          QByteArray pdu = read_pdu(2);
          pdu[0] = 4;
          return frame(mbap(tid(w), 0, 7, kAddress, pdu));
        },
        good_reply},
       Outcome::Good,
       {V::WrongFunction, V::Good}},
      {"wrong byte count",
       {[](const QByteArray& w) { return frame(mbap(tid(w), 0, 7, kAddress, read_pdu(2, 6))); },
        good_reply},
       Outcome::Good,
       {V::WrongCount, V::Good}},
      {"late reply alone, then this one's",
       {[](const QByteArray& w) {
         return FakePeer::Reply{{0, mbap(tid(w) - 1, 0, 7, kAddress, read_pdu(2))}, {30, good(w)}};
       }},
       Outcome::Good,
       {V::Good},
       1},
      {"late reply joined to this one's in one segment",
       {[](const QByteArray& w) {
         return frame(mbap(tid(w) - 1, 0, 7, kAddress, read_pdu(2)) + good(w));
       }},
       Outcome::Good,
       {V::Good},
       1},
      {"split into single bytes",
       {[](const QByteArray& w) {
         FakePeer::Reply pieces;
         for (char c : good(w)) pieces.push_back({2, QByteArray(1, c)});
         return pieces;
       }},
       Outcome::Good,
       {V::Good}},
      {"header and PDU in two segments",
       {[](const QByteArray& w) {
         const QByteArray all = good(w);
         return FakePeer::Reply{{0, all.left(7)}, {30, all.mid(7)}};
       }},
       Outcome::Good,
       {V::Good}},
      {"exception ends the request at once",
       {[](const QByteArray& w) {
         return frame(mbap(tid(w), 0, 3, kAddress, QByteArray::fromHex("8302")));
       }},
       Outcome::Exception,
       {V::Exception}},
      {"silence",
       {[](const QByteArray&) { return FakePeer::silence(); },
        [](const QByteArray&) { return FakePeer::silence(); },
        [](const QByteArray&) { return FakePeer::silence(); }},
       Outcome::NoReply,
       {V::TimeOut, V::TimeOut, V::TimeOut}},
      {"an RTU frame: the converter is transparent",
       {[](const QByteArray&) { return frame(test::read_reply(kAddress, read_pdu(2).mid(2))); }},
       Outcome::BadReply,
       {V::RtuFrame}},
  };
}

// The in-process line and TCP loopback run the same table.
enum class Line { InProcess, Tcp };

class MbapTable : public ::testing::TestWithParam<Line> {};

TEST_P(MbapTable, EveryCaseThroughTheRequestCycle) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
    std::unique_ptr<test::ScriptedTcpPeer> tcp;
    LinkCore core;
    core.set_settings(LinkSettings{kAddress, 1, 9600});
    core.set_framing(Framing::Mbap);
    FakePeer* script = peer.get();
    if (GetParam() == Line::Tcp) {
      tcp = std::make_unique<test::ScriptedTcpPeer>(test::ScriptedTcpPeer::Framing::Mbap);
      script = &tcp->script();
      core.set_network_mode(true);
      QString error;
      ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", tcp->port(), 2000, &error))
          << error.toStdString();
    } else {
      core.attach_peer(peer);
    }
    int attempt = 0;
    const std::vector<Answer> answers = c.answers;
    script->set_default([&attempt, answers](const QByteArray& w) {
      return answers[std::size_t(attempt++) % answers.size()](w);
    });
    int dropped = 0;
    core.on_traffic = [&dropped](const TrafficEvent& e) {
      if (e.direction == TrafficDirection::Discarded) ++dropped;
    };
    CycleOptions options;
    options.reply_timeout_ms = kTimeout;
    RequestCycle cycle(core, options);
    const ReadResult r = cycle.TX(100, ValueKind::Int16, 2);
    EXPECT_EQ(r.outcome, c.outcome) << outcome_name(r.outcome);
    std::vector<AttemptVerdict> verdicts;
    for (const AttemptRecord& a : r.attempt_log) verdicts.push_back(a.verdict);
    EXPECT_EQ(verdicts, c.verdicts);
    EXPECT_EQ(dropped, c.dropped);
    // Each attempt went out as its own transaction: protocol 0, length 6, unit = address.
    const std::vector<QByteArray> written = script->written();
    ASSERT_EQ(written.size(), c.verdicts.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].mid(2), QByteArray::fromHex("00000006070300640002"));
      if (i > 0) {
        EXPECT_EQ(tid(written[i]), (tid(written[i - 1]) + 1) & 0xFFFF);
      }
    }
    if (r.good()) {
      EXPECT_EQ(r.values, (std::vector<double>{10, 11}));
      // Sequences read the reply in RTU form: address, function, count, data, CRC.
      EXPECT_EQ(r.reply, test::read_reply(kAddress, read_pdu(2).mid(2)));
    }
    if (c.outcome == Outcome::Exception) {
      EXPECT_EQ(r.exception_code, 2);
    }
    if (c.verdicts.back() == AttemptVerdict::RtuFrame) {
      EXPECT_TRUE(cycle.last_error().contains(QLatin1String("transparent")))
          << cycle.last_error().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, MbapTable, ::testing::Values(Line::InProcess, Line::Tcp),
                         [](const auto& info) {
                           return info.param == Line::Tcp ? std::string("Tcp")
                                                          : std::string("InProcess");
                         });

// A write on a Modbus TCP line: the echo is confirmed after the header.
TEST(MbapWrite, EchoIsConfirmedAfterTheHeader) {
  auto peer = std::make_shared<FakePeer>();
  LinkCore core;
  core.attach_peer(peer);
  core.set_settings(LinkSettings{kAddress, 1, 9600});
  core.set_framing(Framing::Mbap);
  peer->set_default(
      [](const QByteArray& w) { return frame(mbap(tid(w), 0, 6, kAddress, w.mid(7, 5))); });
  RequestCycle cycle(core);
  EXPECT_TRUE(cycle.TX_set(1, 0x20, 0x21, 1234));
  ASSERT_EQ(peer->written().size(), 1u);
  // Length 11: unit id, function, the two registers named, count, byte count, 4 data bytes.
  EXPECT_EQ(peer->written()[0].mid(2), QByteArray::fromHex("0000000B07102021000204000004D2"));
}

// An RTU line that gets a Modbus TCP frame back names the mode to choose at
// once, instead of trying again and timing out.
TEST(RtuLine, ModbusTcpReplyIsNoticed) {
  auto peer = std::make_shared<FakePeer>();
  LinkCore core;
  core.attach_peer(peer);
  core.set_settings(LinkSettings{kAddress, 1, 9600});
  // A gateway in Modbus TCP mode takes the RTU frame's first bytes for its
  // transaction id and answers under it.
  peer->set_default(
      [](const QByteArray& w) { return frame(mbap(u16(w, 0), 0, 7, kAddress, read_pdu(2))); });
  CycleOptions options;
  options.reply_timeout_ms = kTimeout;
  RequestCycle cycle(core, options);
  const ReadResult r = cycle.TX(100, ValueKind::Int16, 2);
  EXPECT_EQ(r.outcome, Outcome::BadReply);
  ASSERT_EQ(r.attempt_log.size(), 1u);
  EXPECT_EQ(r.attempt_log[0].verdict, AttemptVerdict::MbapFrame);
  EXPECT_TRUE(cycle.last_error().contains(QLatin1String("Modbus TCP mode")))
      << cycle.last_error().toStdString();
}

}  // namespace

namespace {

// The traffic of a Modbus TCP line read back from its events alone: each row
// with its transaction id and unit id, decoded as the request asked; a reply
// under another transaction refused with that reason.
TEST(MbapTraffic, RowsCarryTheHeaderAndTheRefusalsTheirReason) {
  pq::sim::SimConfig config;
  config.server.mbap = true;
  config.faults.wrong_transaction_every = 2;
  auto peer = std::make_shared<pq::sim::SimPeer>(config);
  LinkCore core;
  core.attach_peer(peer);
  core.set_framing(Framing::Mbap);
  core.set_settings(LinkSettings{1, 1, 9600});
  std::vector<TrafficRow> rows;
  core.on_traffic = [&rows](const TrafficEvent& e) { rows.push_back(decode_traffic(e)); };
  RequestCycle cycle(core);
  ASSERT_TRUE(cycle.TX(256, ValueKind::Float32, 54).good());  // request 1
  ASSERT_TRUE(cycle.TX(256, ValueKind::Float32, 54).good());  // 2 refused, 3 good
  ASSERT_EQ(rows.size(), 6u);
  int transaction = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TrafficRow& row = rows[i];
    EXPECT_EQ(row.framing, Framing::Mbap);
    EXPECT_EQ(row.protocol, 0);
    EXPECT_EQ(row.address, 1);  // the unit id
    EXPECT_EQ(row.function, 3);
    if (row.direction == TrafficDirection::Sent) {
      if (transaction >= 0) {
        EXPECT_EQ(row.transaction, transaction + 1);
      }
      transaction = row.transaction;
      EXPECT_EQ(row.mbap_length, 6);
      EXPECT_EQ(row.first_register, 256);
      EXPECT_EQ(row.register_count, 54);
      EXPECT_EQ(mbap_header_text(row), QStringLiteral("tid %1 len 6 unit 1").arg(transaction));
    } else {
      EXPECT_EQ(row.mbap_length, 3 + 108);
      EXPECT_EQ(row.byte_count, 108);
    }
  }
  // The reply to request 2 came under another transaction id.
  EXPECT_NE(rows[3].transaction, rows[2].transaction);
  EXPECT_EQ(rows[3].verdict.verdict, AttemptVerdict::WrongTransaction);
  EXPECT_TRUE(rows[3].refused());
  EXPECT_TRUE(rows[3].values.isEmpty());
  EXPECT_EQ(verdict_text(rows[3].verdict), QStringLiteral("wrong transaction id"));
  for (std::size_t good : {1u, 5u}) {
    EXPECT_EQ(rows[good].transaction, rows[good - 1].transaction);
    EXPECT_EQ(rows[good].verdict.verdict, AttemptVerdict::Good);
    EXPECT_EQ(rows[good].values.split(u' ').size(), 27);
  }
}

}  // namespace

namespace {

// The program's words when the page lock is answered in the other framing:
// which mode the converter seems to be in, both ways.
TEST(WrongMode, ThePageLockSaysWhichModeToChoose) {
  struct Case {
    Framing line;
    Answer answer;
    const char* says;
  };
  const Case cases[] = {
      {Framing::Rtu,
       [](const QByteArray& w) { return frame(mbap(u16(w, 0), 0, 6, kAddress, w.mid(1, 5))); },
       "网关可能工作在Modbus TCP模式"},
      {Framing::Mbap,
       [](const QByteArray& w) { return frame(test::write_reply(kAddress, u16(w, 8))); },
       "转换器可能工作在透传模式"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(framing_name(c.line));
    auto peer = std::make_shared<FakePeer>();
    peer->set_default(c.answer);
    LinkCore core;
    core.attach_peer(peer);
    core.set_framing(c.line);
    core.set_settings(LinkSettings{kAddress, 1, 9600});
    CycleOptions options;
    options.reply_timeout_ms = kTimeout;
    RequestCycle cycle(core, options);
    const PageCheck check = lock_and_check_page(cycle);
    EXPECT_FALSE(check.confirmed);
    EXPECT_TRUE(check.message.startsWith(QStringLiteral("锁定0页数据失败！")));
    EXPECT_TRUE(check.message.contains(QString::fromUtf8(c.says))) << check.message.toStdString();
    EXPECT_EQ(peer->written().size(), 1u);  // refused at once, not tried again
  }
}

}  // namespace

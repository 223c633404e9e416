// The instrument search: one instrument at a chosen address (and, on a pty,
// a chosen baud rate) is found there and nowhere else; each probe is one
// read under the probe timer, so a sweep lasts probes x timer; the search
// stops at the first hit when asked and at the user's word, never writes, and
// gives the link its settings back.
#include "search/search_sequence.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "search/probe_timer.h"
#include "sim/sim_process.h"
#include "support/sequence_harness.h"

namespace pq::test {
namespace {

using search::SearchHit;
using search::SearchPlan;
using search::SearchSequence;

struct Tally : search::SearchView {
  std::vector<int> progress_addresses;
  std::vector<SearchHit> hits;
  std::vector<std::tuple<int, int, bool>> ended;
  std::function<void(int done)> on_progress;
  void search_progress(int done, int, int address, int) override {
    progress_addresses.push_back(address);
    if (on_progress) on_progress(done);
  }
  void instrument_found(const SearchHit& hit) override { hits.push_back(hit); }
  void search_ended(int probes, int found, bool stopped) override {
    ended.emplace_back(probes, found, stopped);
  }
};

// Frames on the wire, by function code; replies taken; attempts that ran
// their reply timer out.
struct Wire {
  std::map<int, int> sent;
  int answered = 0;
  int timed_out = 0;
  void watch(LinkCore& link) {
    link.on_traffic = [this](const TrafficEvent& e) {
      if (e.direction == TrafficDirection::Sent) ++sent[quint8(e.bytes[1])];
      if (e.direction != TrafficDirection::Received) return;
      if (!e.bytes.isEmpty()) ++answered;
      if (e.bytes.isEmpty() && e.verdict.verdict == AttemptVerdict::TimeOut) ++timed_out;
    };
  }
};

TEST(ProbeTimer, WireTimeOfRequestAndReplyPlusAMarginSoAFullSweepTakesWellUnderAMinute) {
  const std::pair<int, int> wire[] = {{9600, 34}, {19200, 17}, {38400, 9}, {115200, 3}};
  for (const auto& [baud, ms] : wire) {
    EXPECT_EQ(search::probe_wire_ms(baud), ms) << baud;
    EXPECT_EQ(search::probe_timeout_ms(baud), ms + search::kProbeMarginMs) << baud;
  }
  EXPECT_LT(247 * search::probe_timeout_ms(9600), 30000);
  EXPECT_EQ(search::probe_timeout_ms(9600, 7), 41);
}

sim::SimConfig at_address(int address) {
  sim::SimConfig config;
  config.server.address = address;
  return config;
}

TEST(SearchSequence, FindsTheInstrumentAtItsAddressOnlyWithOneReadAProbeAndNoWrite) {
  SequenceHarness h(at_address(9), LinkSettings{4, 1, 19200});
  Wire wire;
  wire.watch(h.link);
  Tally view;
  SearchPlan plan;
  plan.first_address = 1;
  plan.last_address = 16;
  plan.bauds = {9600};
  plan.margin_ms = 5;  // the in-process instrument answers at once
  SearchSequence search{ViewChannel<search::SearchView>(view), plan};
  h.run(search);

  ASSERT_EQ(view.hits.size(), 1u);
  EXPECT_EQ(view.hits[0].address, 9);
  EXPECT_EQ(view.hits[0].baud, 9600);
  EXPECT_TRUE(view.hits[0].identity.startsWith("仪表型号:")) << view.hits[0].identity.toStdString();
  EXPECT_TRUE(view.hits[0].identity.contains("软件版本:"));
  EXPECT_EQ(view.progress_addresses.size(), 16u);
  EXPECT_EQ(view.ended, (std::vector<std::tuple<int, int, bool>>{{16, 1, false}}));
  // One read a probe, nothing written; fifteen silent probes, each ending at
  // its probe timer: the sweep lasts 15 timers and one reply.
  EXPECT_EQ(wire.sent, (std::map<int, int>{{0x03, 16}}));
  EXPECT_EQ(wire.answered, 1);
  EXPECT_EQ(wire.timed_out, 15);
  EXPECT_EQ(search.timers_used(), std::vector<int>{search::probe_wire_ms(9600) + 5});
  EXPECT_TRUE(h.prompter.asked().empty());
  EXPECT_EQ(h.link.settings().address, 4);  // the link's own settings are back
  EXPECT_EQ(h.link.settings().baud, 19200);
}

TEST(SearchSequence, StopsAtTheFirstHitOrTheUsersWordAndSaysWhenNothingAnswered) {
  struct Case {
    const char* name;
    int instrument;
    bool stop_at_first;
    int stop_at_progress;  // the user stops when this many probes are done; -1 never
    int probes;
    std::size_t hits;
    bool stopped;
    QStringList told;
  };
  const Case cases[] = {
      {"first hit", 5, true, -1, 5, 1, false, {}},
      {"every hit", 5, false, -1, 12, 1, false, {}},
      // The probe under way when the user stops is finished; no more follow.
      {"the user's word", 9, false, 3, 4, 0, true, {}},
      {"nothing there", 200, false, -1, 12, 0, false, {"未找到仪表！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h(at_address(c.instrument));
    Tally view;
    SearchPlan plan;
    plan.first_address = 1;
    plan.last_address = 12;
    plan.bauds = {115200};
    plan.margin_ms = 2;
    plan.stop_at_first = c.stop_at_first;
    SearchSequence search{ViewChannel<search::SearchView>(view), plan};
    view.on_progress = [&](int done) {
      if (done == c.stop_at_progress) search.request_soft_stop();
    };
    h.run(search);
    EXPECT_EQ(search.probes(), c.probes);
    EXPECT_EQ(view.hits.size(), c.hits);
    ASSERT_EQ(view.ended.size(), 1u);
    EXPECT_EQ(std::get<2>(view.ended[0]), c.stopped);
    EXPECT_EQ(h.prompter.texts(), c.told);
  }
}

// The probe reads the model and version where the parameter page keeps them;
// an instrument left on another page answers with measurements there, which
// are not shown as text.
TEST(SearchSequence, TheIdentityIsShownOnlyWhenTheProbeReadText) {
  const struct {
    QByteArray data;
    const char* shown;
  } cases[] = {
      {QByteArray("PQA-30V2.105"), "仪表型号:PQA-30软件版本:V2.105"},
      {QByteArray("PQA\0\0\0V2\0\0\0\0", 12), nullptr},  // padded: text, kept as read
      {QByteArray::fromHex("43664780408567ed4450"), "仪表已应答(不在参数页，型号未读出)"},
      {QByteArray("PQA-30V2.10\xe9"), "仪表已应答(不在参数页，型号未读出)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.toHex().toStdString());
    const QString shown = search::probe_identity(c.data);
    if (c.shown)
      EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    else
      EXPECT_EQ(shown, QStringLiteral("仪表型号:") + QString::fromLatin1(c.data.left(6)) +
                           QStringLiteral("软件版本:") + QString::fromLatin1(c.data.mid(6, 6)));
  }
}

TEST(SearchSequence, ParsesAddressRangesAndBaudLists) {
  int first = 0, last = 0;
  EXPECT_TRUE(search::parse_address_range("1-247", &first, &last));
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 247));
  EXPECT_TRUE(search::parse_address_range(" 5 ", &first, &last));
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(5, 5));
  for (const char* bad : {"0-5", "5-248", "9-3", "a-b", "", "1-2-3"})
    EXPECT_FALSE(search::parse_address_range(bad, &first, &last)) << bad;
  std::vector<int> bauds;
  EXPECT_TRUE(search::parse_baud_list("9600, 115200", &bauds));
  EXPECT_EQ(bauds, (std::vector<int>{9600, 115200}));
  for (const char* bad : {"", "9600,x", "12"})
    EXPECT_FALSE(search::parse_baud_list(bad, &bauds)) << bad;
}

// pqsim at address 7, heard only at 19200 baud on its pty; over TCP the
// addresses are probed once, the converter keeping its own baud rate.
TEST(SearchOverPqsim, OnlyTheChosenAddressAndBaudAnswerAndNothingIsWritten) {
  struct Case {
    const char* name;
    bool network;
    int probes;
    std::vector<std::pair<int, int>> hits;
  };
  const Case cases[] = {
      {"pty", false, 8, {{7, 19200}}},
      {"tcp", true, 4, {{7, 9600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString log = dir.filePath("writes.log");
    sim::test::SimProcess sim;
    QStringList args = {"--address", "7", "--baud", "19200", "--write-log", log};
    args += c.network ? QStringList{"--tcp", "0"} : QStringList{"--pty", "--strict-baud"};
    ASSERT_TRUE(sim.start(args));
    LinkCore core;
    core.set_settings(LinkSettings{1, 1, 9600});
    if (c.network) {
      core.set_network_mode(true);
      QString error;
      ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 5000, &error));
    } else {
      core.set_port_resolver([device = sim.first_line()](int) { return device; });
    }
    std::atomic<bool> stop{false};
    core.set_stop_flag(&stop);
    ScriptedPrompter prompter;
    Tally view;
    SearchPlan plan;
    plan.first_address = 5;
    plan.last_address = 8;
    plan.bauds = {9600, 19200};
    plan.margin_ms = 400;  // a reply from another process on a loaded machine
    SearchSequence search{ViewChannel<search::SearchView>(view), plan};
    SequenceContext context(core, prompter, stop);
    search.run(context);
    std::vector<std::pair<int, int>> hits;
    for (const SearchHit& hit : view.hits) hits.emplace_back(hit.address, hit.baud);
    EXPECT_EQ(hits, c.hits);
    EXPECT_EQ(search.probes(), c.probes);
    if (c.network) core.tcp().close();
    EXPECT_EQ(sim.stop(), 0);
    QFile f(log);
    EXPECT_TRUE(!f.exists() || f.size() == 0);  // pqsim handled no write
  }
}

}  // namespace
}  // namespace pq::test

namespace pq::test {
namespace {

// A Modbus TCP gateway with the instrument at unit id 6 behind it: for any
// other unit id the gateway answers itself, with exception 11 (the target
// failed to respond).
class Gateway : public FramePeer {
 public:
  explicit Gateway(std::shared_ptr<sim::SimPeer> behind) : behind_(std::move(behind)) {}
  std::vector<ReplyChunk> on_bytes(const QByteArray& w) override {
    if (quint8(w[6]) == 6) return behind_->on_bytes(w);
    QByteArray reply = w.left(4);
    reply.append(QByteArray::fromHex("0003"));
    reply.append(w[6]);
    reply.append(char(quint8(w[7]) | 0x80));
    reply.append(char(11));
    return {ReplyChunk{0, reply}};
  }

 private:
  std::shared_ptr<sim::SimPeer> behind_;
};

TEST(SearchSequence, BehindAGatewayItsOwnExceptionsAreNoInstrument) {
  sim::SimConfig config = at_address(6);
  config.server.mbap = true;
  SequenceHarness h(config, LinkSettings{1, 1, 9600});
  h.link.attach_peer(std::make_shared<Gateway>(h.instrument));
  h.link.set_framing(Framing::Mbap);
  Wire wire;
  wire.watch(h.link);
  Tally view;
  SearchPlan plan;
  plan.first_address = 1;
  plan.last_address = 8;
  plan.bauds = {9600};
  plan.margin_ms = 5;
  SearchSequence search{ViewChannel<search::SearchView>(view), plan};
  h.run(search);
  EXPECT_EQ(wire.answered, 8);  // every unit id answered, by the gateway or the instrument
  ASSERT_EQ(view.hits.size(), 1u);
  EXPECT_EQ(view.hits[0].address, 6);
  EXPECT_TRUE(view.hits[0].identity.startsWith("仪表型号:")) << view.hits[0].identity.toStdString();
}

}  // namespace
}  // namespace pq::test

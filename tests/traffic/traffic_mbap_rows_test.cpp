// The traffic window's table on a Modbus TCP line: the unit id shown with the
// transaction it belongs to, and a reply under another transaction refused
// with that reason, in red, counted by its reason.
#include <gtest/gtest.h>

#include <QBrush>

#include "link/request_cycle.h"
#include "sim/sim_peer.h"
#include "traffic/traffic_log.h"

namespace pq::test {
namespace {

using traffic::TrafficLog;

TEST(TrafficMbapRows, UnitAndTransactionShownAndRefusalsNamed) {
  sim::SimConfig config;
  config.server.mbap = true;
  config.faults.wrong_transaction_every = 2;
  auto peer = std::make_shared<sim::SimPeer>(config);
  LinkCore core;
  core.attach_peer(peer);
  core.set_framing(Framing::Mbap);
  core.set_settings(LinkSettings{1, 1, 9600});
  TrafficLog log(100);
  std::vector<TrafficEvent> events;
  core.on_traffic = [&](const TrafficEvent& e) {
    events.push_back(e);
    log.add(e);
  };
  RequestCycle cycle(core);
  ASSERT_TRUE(cycle.TX(256, ValueKind::Float32, 54).good());
  ASSERT_TRUE(cycle.TX(256, ValueKind::Float32, 54).good());  // one refusal, then good
  log.flush();
  ASSERT_EQ(log.rowCount(), 6);
  const auto cell = [&log](int row, int column, int role = Qt::DisplayRole) {
    return log.data(log.index(row, column), role);
  };
  for (int row = 0; row < 6; ++row) {
    const int transaction = (quint8(events[std::size_t(row)].bytes[0]) << 8) |
                            quint8(events[std::size_t(row)].bytes[1]);
    EXPECT_EQ(cell(row, TrafficLog::ColAddress).toString(),
              QStringLiteral("1 [事务号%1]").arg(transaction))
        << row;
  }
  EXPECT_EQ(cell(3, TrafficLog::ColVerdict).toString(), QStringLiteral("事务号不符"));
  EXPECT_EQ(cell(3, TrafficLog::ColVerdict, Qt::ForegroundRole).value<QBrush>().color(),
            QColor(0xB0, 0x00, 0x00));
  EXPECT_EQ(cell(5, TrafficLog::ColVerdict).toString(), QStringLiteral("正常"));
  EXPECT_EQ(log.counters().refused(AttemptVerdict::WrongTransaction), 1u);
  EXPECT_EQ(log.counters().attempts(), log.counters().verdicts());
}

}  // namespace
}  // namespace pq::test

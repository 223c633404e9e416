// The main window's trend during a patrol: a point per poll labelled with
// the poll's time, the same time the poll's log row shows; a failed poll is a
// gap there, labelled with its time, and writes no log row.
#include <qcustomplot.h>

#include <QDate>
#include <QTime>
#include <atomic>
#include <cmath>
#include <map>

#include "main_window_fixture.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"
#include "sim/sim_peer.h"

namespace pq::test {
namespace {

TEST_F(MainWindowTest, TrendPointsAreLabelledWithTheirPollsTimesAcrossMidnight) {
  auto sim = std::make_shared<sim::SimPeer>();
  app::MainOptions o = options(sim);
  // Each reading of the clock is a second later, from ten seconds before midnight.
  auto next = std::make_shared<QDateTime>(QDate(2026, 12, 15), QTime(23, 59, 50));
  o.clock = [next] {
    const QDateTime now = *next;
    *next = next->addSecs(1);
    return now;
  };
  app::frm_main& w = open_with(std::move(o));
  control<QLineEdit>("Text3")->setText("0");
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 31; }));
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return idle(); }));

  ChartView* trend = w.trend_chart();
  SpreadsheetGrid* log = w.log_table();
  ASSERT_EQ(trend->point_count(), w.log_row() - 1) << "a point per poll";
  bool after_midnight = false;
  for (int p = 0; p < trend->point_count(); ++p) {
    const QString logged = log->text(p + 2, 1);  // "MM-dd HH:mm:ss"
    ASSERT_EQ(logged.size(), 14);
    EXPECT_EQ(trend->point_label(p), logged.right(8)) << p;
    after_midnight |= logged.startsWith(QStringLiteral("12-16 00:00:"));
  }
  EXPECT_TRUE(after_midnight);
  EXPECT_EQ(trend->point_label(0).left(6), QStringLiteral("23:59:"));

  // The ticks on screen carry the labels of their points.
  trend->redraw();
  const QVector<double> ticks = trend->plot()->xAxis->tickVector();
  const QVector<QString> labels = trend->plot()->xAxis->tickVectorLabels();
  ASSERT_FALSE(ticks.isEmpty());
  for (int i = 0; i < ticks.size(); ++i)
    EXPECT_EQ(labels[i], trend->point_label(int(ticks[i]) - 1));
}

TEST_F(MainWindowTest, FailedPollsOfAPatrolAreGapsInTheTrendAtTheirTimesAndTheCurveResumes) {
  // Polls 4 to 6 go unanswered (each tried three times), the others are
  // answered. The clock tells the time of the poll under way: 12:00:0n for
  // poll n, whether it is read at the reply or at the failure.
  constexpr int kAttempts = 3;
  auto block_reads = std::make_shared<std::atomic<int>>(0);
  auto poll_of = [](int reads) {
    if (reads <= 3) return reads;
    if (reads <= 3 + 3 * kAttempts) return 3 + (reads - 3 + kAttempts - 1) / kAttempts;
    return reads - 3 * (kAttempts - 1);
  };
  auto peer = std::make_shared<FakePeer>();
  peer->set_default([block_reads, poll_of](const QByteArray& f) -> FakePeer::Reply {
    const int address = quint8(f[0]);
    if (quint8(f[1]) == 0x10) return FakePeer::whole(write_reply(address, 0));
    const int reg = (quint8(f[2]) << 8) | quint8(f[3]);
    if (reg == 0) return FakePeer::whole(read_reply(address, QByteArray("\x00\x00\x00\x00", 4)));
    const int poll = poll_of(++*block_reads);
    if (poll >= 4 && poll <= 6) return FakePeer::silence();
    QByteArray data;
    for (int i = 0; i < 27; ++i) data.append(float_to_bytes(200.0f + poll + i));
    return FakePeer::whole(read_reply(address, data));
  });
  app::MainOptions o = options(peer);
  o.cycle.read_attempts = kAttempts;
  const QDateTime base(QDate(2026, 12, 15), QTime(12, 0, 0));
  o.clock = [block_reads, poll_of, base] { return base.addSecs(poll_of(block_reads->load())); };
  app::frm_main& w = open_with(std::move(o));
  control<QLineEdit>("Text3")->setText("0");
  button("Command1(0)")->click();
  ChartView* trend = w.trend_chart();
  ASSERT_TRUE(wait_for([&] { return trend->point_count() >= 9; }));
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return idle(); }));

  // A point per poll, good or failed, labelled with the poll's time.
  auto time_of = [&](int poll) { return base.addSecs(poll).toString("HH:mm:ss"); };
  for (int p = 0; p < 9; ++p) {
    EXPECT_EQ(trend->point_label(p), time_of(p + 1)) << p;
    EXPECT_EQ(trend->is_gap(p), p >= 3 && p <= 5) << p;
  }
  // The log as before: a row per good poll only.
  SpreadsheetGrid* log = w.log_table();
  const int good = trend->point_count() - 3;
  ASSERT_EQ(w.log_row(), good + 1);
  for (int row = 2, poll = 1; row <= good + 1; ++row, ++poll) {
    if (poll == 4) poll = 7;
    EXPECT_EQ(log->text(row, 1).right(8), time_of(poll)) << "row " << row;
  }

  // On screen: both curves break over the three failed polls and resume at
  // the seventh; one band covers the outage.
  trend->redraw();
  trend->plot()->replot();
  for (int series : {0, 1}) {
    auto* graph = qobject_cast<QCPGraph*>(trend->plot()->plottable(series));
    ASSERT_NE(graph, nullptr);
    std::map<int, double> drawn;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
      drawn[int(std::llround(it->key))] = it->value;
    for (int x = 1; x <= 9; ++x) {
      ASSERT_TRUE(drawn.count(x)) << "x " << x;
      if (x >= 4 && x <= 6)
        EXPECT_TRUE(std::isnan(drawn[x])) << "series " << series << " x " << x;
      else
        EXPECT_FLOAT_EQ(float(drawn[x]), trend->point_value(series, x - 1)) << x;
    }
    EXPECT_FALSE(std::isnan(drawn[7])) << "the curve resumes with the seventh poll";
  }
  const auto& marks = trend->drawn_gap_marks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_DOUBLE_EQ(marks[0].from, 3.5);
  EXPECT_DOUBLE_EQ(marks[0].to, 6.5);
  // The value axes fit the polls' values: the gaps count for none.
  EXPECT_GT(trend->value_range(0).lower, 100.0);
}

}  // namespace
}  // namespace pq::test

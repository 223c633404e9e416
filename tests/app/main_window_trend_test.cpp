// The main window's trend during a patrol: a point per poll labelled with
// the poll's time, the same time the poll's log row shows.
#include <qcustomplot.h>

#include <QDate>
#include <QTime>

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

}  // namespace
}  // namespace pq::test

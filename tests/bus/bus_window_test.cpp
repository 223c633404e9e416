// The window "多表巡检" offscreen with real widgets, opened from the main
// window's tool column, against three in-process instruments on one line
// (addresses 1, 2 and 5, the last silent): a row per instrument with its
// values and state, the trend of the chosen one, other runs refused while
// the patrol runs, "停止", the journal's runs in one group and the export of
// every instrument's polls.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <set>

#include "app/main_window_fixture.h"
#include "app/window_openers.h"
#include "bus/bus_plan.h"
#include "bus/frm_bus.h"
#include "journal/journal.h"
#include "platform/chart/chart_view.h"
#include "sim/sim_peer.h"
#include "traffic/frm_traffic.h"

namespace pq::test {
namespace {

// Several instruments on one line: every frame reaches each, and only the
// one addressed answers.
class LinePeer : public FramePeer {
 public:
  explicit LinePeer(const std::vector<sim::SimConfig>& configs) {
    for (const sim::SimConfig& c : configs)
      instruments_.push_back(std::make_shared<sim::SimPeer>(c));
  }
  std::vector<ReplyChunk> on_bytes(const QByteArray& written) override {
    std::vector<ReplyChunk> all;
    for (const auto& i : instruments_) {
      const auto some = i->on_bytes(written);
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }

 private:
  std::vector<std::shared_ptr<sim::SimPeer>> instruments_;
};

sim::SimConfig instrument(int address, unsigned seed, bool silent = false) {
  sim::SimConfig c;
  c.server.address = address;
  c.model.seed = seed;
  c.faults.silent = silent;
  return c;
}

class BusWindowTest : public MainWindowTest {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<bus::frm_bus*>(w)) delete w;
    MainWindowTest::TearDown();
  }
  template <typename W>
  static W* part(QWidget* window, const char* name) {
    W* w = window->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST_F(BusWindowTest, PatrolsEveryAddressSideBySideAndExportsTheirPolls) {
  app::MainOptions o = options(std::make_shared<LinePeer>(
      std::vector<sim::SimConfig>{instrument(1, 11), instrument(2, 12), instrument(5, 15, true)}));
  o.journal_path = dir_.filePath("journal.sqlite");
  app::frm_main& w = open_with(std::move(o));
  w.set_window_openers(app::make_window_openers(w.session(), &w));
  QPushButton* opener = button("cmdBus");
  ASSERT_TRUE(opener->isVisible());
  EXPECT_EQ(opener->text(), "多表巡检");
  // The traffic window takes in every address's frames from now on.
  button("cmdTraffic")->click();
  traffic::frm_traffic* t = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<traffic::frm_traffic*>(top)) t = f;
  ASSERT_NE(t, nullptr);
  opener->click();
  bus::frm_bus* b = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<bus::frm_bus*>(top)) b = f;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->windowTitle(), "多表巡检");

  part<QLineEdit>(b, "txtAddresses")->setText("1,2,5");
  part<QDoubleSpinBox>(b, "txtDelay")->setValue(0);
  auto* table = part<QTableWidget>(b, "tblInstruments");
  EXPECT_EQ(table->accessibleName(), "仪表");
  auto* start = part<QPushButton>(b, "cmdStart");
  start->click();
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(part<QPushButton>(b, "cmdStop")->isEnabled());
  EXPECT_FALSE(button("Command1(0)")->isEnabled()) << "one run at a time: the main window's too";
  ASSERT_EQ(table->rowCount(), 3);
  table->item(0, bus::frm_bus::Name)->setText("进线柜");

  const auto cell = [&](int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
  };
  // Address 5 is lost after its failed polls; 1 and 2 go on polling.
  ASSERT_TRUE(wait_for([&] {
    return cell(2, bus::frm_bus::State) == "失联，重试中" && cell(0, bus::frm_bus::Failed) == "0" &&
           !cell(1, bus::frm_bus::U).isEmpty();
  }));
  auto* trend = part<ChartView>(b, "chtTrend");
  ASSERT_TRUE(wait_for([&] { return trend->point_count() >= 3; }));
  EXPECT_EQ(cell(0, bus::frm_bus::State), "正常");
  EXPECT_FALSE(cell(0, bus::frm_bus::LastGood).isEmpty());
  EXPECT_NE(cell(0, bus::frm_bus::U), cell(1, bus::frm_bus::U)) << "each instrument its own values";
  EXPECT_TRUE(cell(2, bus::frm_bus::U).isEmpty());
  EXPECT_GE(cell(2, bus::frm_bus::Failed).toInt(), bus::kLostAfterFailedPolls);
  EXPECT_EQ(cell(0, bus::frm_bus::Name), "进线柜");

  // PQ_KEEP_BUS_SHOT=docs/bus-window.png keeps a picture of the window now.
  if (const QString shot = qEnvironmentVariable("PQ_KEEP_BUS_SHOT"); !shot.isEmpty()) {
    table->item(1, bus::frm_bus::Name)->setText("1#馈线");
    table->item(2, bus::frm_bus::Name)->setText("备用");
    ASSERT_TRUE(wait_for([&] { return trend->point_count() >= 40; }));
    b->resize(1000, 640);
    table->resizeColumnsToContents();
    trend->redraw();
    QApplication::processEvents();
    EXPECT_TRUE(b->grab().save(shot));
  }
  part<QPushButton>(b, "cmdStop")->click();
  ASSERT_TRUE(wait_for([&] { return start->isEnabled() && idle(); }));
  EXPECT_EQ(part<QLabel>(b, "lblStatus")->text(), "巡检已停止");

  // The traffic window: every address's frames, or one address's.
  t->log().flush();
  auto* frames = part<QAbstractItemView>(t, "grdTraffic")->model();
  const auto addresses_shown = [&] {
    std::set<QString> seen;
    // A time-out's row has no bytes, so no address of its own.
    for (int row = 0; row < frames->rowCount(); ++row)
      if (const QString a = frames->index(row, traffic::TrafficLog::ColAddress).data().toString();
          !a.isEmpty())
        seen.insert(a);
    return seen;
  };
  EXPECT_EQ(addresses_shown(), (std::set<QString>{"1", "2", "5"}));
  const int all = frames->rowCount();
  auto* address = part<QSpinBox>(t, "spnAddress");
  EXPECT_EQ(address->accessibleName(), "地址");
  address->setValue(5);
  EXPECT_EQ(addresses_shown(), (std::set<QString>{"5"}));
  EXPECT_LT(frames->rowCount(), all);
  address->setValue(0);
  EXPECT_EQ(frames->rowCount(), all);
  delete t;

  // A run per instrument, one group, ended together.
  QString error;
  const auto journal = journal::Journal::open_read(dir_.filePath("journal.sqlite"), &error);
  ASSERT_TRUE(journal) << error.toStdString();
  const auto runs = journal->runs();
  ASSERT_EQ(runs.size(), 3u);
  for (const journal::RunSummary& r : runs) {
    EXPECT_EQ(r.group, runs[0].group);
    EXPECT_TRUE(r.end_ms.has_value());
    EXPECT_TRUE(r.clean);
  }
  EXPECT_EQ(runs[2].address, 5);
  EXPECT_EQ(runs[2].polls, 0);
  EXPECT_GT(runs[0].polls, 0);

  export_path_ = dir_.filePath("bus.csv");
  part<QPushButton>(b, "cmdExport")->click();
  QFile file(export_path_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << export_path_.toStdString();
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  // Headings (one holds a line break, as the log table's do), then a row per poll.
  int by_address[6] = {};
  for (const QString& line : lines) {
    const int address = line.section(',', 0, 0).toInt();
    if (address >= 1 && address <= 5) ++by_address[address];
  }
  EXPECT_EQ(by_address[1], runs[0].polls);
  EXPECT_EQ(by_address[2], runs[1].polls);
  EXPECT_EQ(by_address[5], 0);
}

}  // namespace
}  // namespace pq::test

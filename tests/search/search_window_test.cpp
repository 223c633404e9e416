// The search window offscreen with real widgets against the in-process
// instrument: it is reached from the main window's "搜索仪表"; a search shows
// its progress and the instrument found; picking it sets the connection
// panel's address and baud rate; a search is refused while another run is
// live, and "停止" ends one under way.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "app/main_window_fixture.h"
#include "app/window_openers.h"
#include "search/frm_search.h"
#include "sim/sim_peer.h"

namespace pq::test {
namespace {

class SearchWindowTest : public MainWindowTest {
 protected:
  void TearDown() override {
    // The search window is a top-level window of its own: it goes with its test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<search::frm_search*>(w)) delete w;
    MainWindowTest::TearDown();
  }
  search::frm_search* open_search(std::shared_ptr<FramePeer> peer) {
    app::MainOptions o = options(std::move(peer));
    o.cycle.reply_timeout_ms = 40;
    app::frm_main& w = open_with(std::move(o));
    w.set_window_openers(app::make_window_openers(w.session(), &w));
    QPushButton* opener = button("cmdSearch");
    EXPECT_TRUE(opener->isVisible());
    opener->click();
    return find_search();
  }
  static search::frm_search* find_search() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<search::frm_search*>(w)) return s;
    return nullptr;
  }
  template <typename W>
  static W* part(QWidget* window, const char* name) {
    W* w = window->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

sim::SimConfig at_address(int address) {
  sim::SimConfig config;
  config.server.address = address;
  return config;
}

TEST_F(SearchWindowTest, FindsTheInstrumentAndPickingItSetsTheConnectionPanel) {
  search::frm_search* s = open_search(std::make_shared<sim::SimPeer>(at_address(6)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), "搜索仪表");
  EXPECT_EQ(part<QLineEdit>(s, "txtAddresses")->text(), "1-247");
  EXPECT_EQ(part<QLineEdit>(s, "txtBauds")->text(), "9600,19200,38400,57600,115200");
  part<QLineEdit>(s, "txtAddresses")->setText("3-10");
  part<QLineEdit>(s, "txtBauds")->setText("57600,115200");
  part<QCheckBox>(s, "chkFirst")->setChecked(true);
  auto* start = part<QPushButton>(s, "cmdStart");
  start->click();
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(part<QPushButton>(s, "cmdStop")->isEnabled());
  EXPECT_FALSE(button("Command1(0)")->isEnabled());  // one run at a time, the main window's too
  auto* hits = part<QListWidget>(s, "lstHits");
  ASSERT_TRUE(wait_for([&] { return start->isEnabled(); }));
  ASSERT_EQ(hits->count(), 1);
  EXPECT_TRUE(hits->item(0)->text().startsWith("地址 6，波特率 57600，仪表型号:"))
      << hits->item(0)->text().toStdString();
  EXPECT_EQ(part<QLabel>(s, "lblStatus")->text(), "搜索完成：探测 4 次，找到 1 台仪表");
  EXPECT_EQ(part<QProgressBar>(s, "prgSearch")->maximum(), 16);

  // The main window's boxes take the instrument's address and baud rate.
  part<QPushButton>(s, "cmdUse")->click();
  EXPECT_EQ(control<QComboBox>("Combo1(0)")->currentText(), "6");
  EXPECT_EQ(control<QComboBox>("Combo1(2)")->currentText(), "57600");
  EXPECT_EQ(window_->link_settings().address, 6);
  EXPECT_EQ(window_->link_settings().baud, 57600);
  single_poll();  // the main window polls the instrument found
  EXPECT_EQ(window_->log_row(), 2);
}

TEST_F(SearchWindowTest, RefusedWhileAnotherRunIsLiveAndStoppedAtTheUsersWord) {
  search::frm_search* s = open_search(std::make_shared<sim::SimPeer>(at_address(200)));
  ASSERT_NE(s, nullptr);
  auto* start = part<QPushButton>(s, "cmdStart");
  // The main window's poll is a live run: no search starts meanwhile. Here
  // it waits for its failure message (no instrument at address 1) to be read.
  control<QCheckBox>("Check1")->click();  // patrol off: one poll
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return !message_texts(false).isEmpty(); }));
  EXPECT_FALSE(start->isEnabled());
  EXPECT_FALSE(part<QPushButton>(s, "cmdStop")->isEnabled());
  message_texts(true);
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(part<QLabel>(s, "lblStatus")->text().isEmpty());

  part<QLineEdit>(s, "txtAddresses")->setText("1-150");
  part<QLineEdit>(s, "txtBauds")->setText("9600");
  start->click();
  ASSERT_FALSE(start->isEnabled());
  EXPECT_FALSE(button("Command1(0)")->isEnabled());
  auto* progress = part<QProgressBar>(s, "prgSearch");
  ASSERT_TRUE(wait_for([&] { return progress->value() >= 3; }));
  part<QPushButton>(s, "cmdStop")->click();
  ASSERT_TRUE(wait_for([&] { return start->isEnabled(); }));
  EXPECT_TRUE(part<QLabel>(s, "lblStatus")->text().startsWith("搜索已停止：探测 "));
  EXPECT_LT(progress->value(), 150);
  EXPECT_EQ(part<QListWidget>(s, "lstHits")->count(), 0);
  EXPECT_TRUE(message_texts(true).isEmpty());  // a stopped search says nothing more
}

}  // namespace
}  // namespace pq::test

// The main window in Modbus TCP mode: the framing box beside host and port,
// port 502 offered when nothing is typed, a poll of pqsim --mbap with the real
// widgets, and the choice kept in para.vts across a restart; a settings file
// from before the framing row starts in RTU.
#include <QFile>
#include <QRadioButton>

#include "main_window_fixture.h"
#include "platform/vts_file.h"
#include "sim/sim_process.h"

namespace pq::test {
namespace {

class ModbusTcpModeTest : public MainWindowTest {
 protected:
  QComboBox* framing() { return control<QComboBox>("cmbFraming"); }
  void choose_framing(int index) {
    framing()->setCurrentIndex(index);
    emit framing()->activated(index);
  }
  app::frm_main* start() {
    app::MainOptions o = options(LiveInstrument().make());
    o.cycle.reply_timeout_ms = 3000;  // a reply over TCP from another process
    return &open_with(std::move(o));
  }
  void quit() {
    button("Command1(4)")->click();
    window_.reset();
    session_.reset();
  }
  Workbook settings_file() {
    Workbook book;
    QString error;
    EXPECT_TRUE(load_vts(dir_.filePath("para.vts"), &book, &error)) << error.toStdString();
    return book;
  }
  void connect_and_wait() {
    button("btnconect")->click();
    ASSERT_TRUE(wait_for([&] { return button("btnconect")->text() == "断开"; }));
  }
};

TEST_F(ModbusTcpModeTest, PollsAModbusTcpGatewayAndKeepsTheModeAcrossARestart) {
  const QString log = dir_.filePath("writes.log");
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--mbap", "--write-log", log}));
  const auto pqsim_writes = [&log] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
  };

  app::frm_main* w = start();
  control<QRadioButton>("Option1(1)")->click();
  // The box sits in the network strip after the port box; RTU at first.
  EXPECT_TRUE(framing()->isVisible());
  EXPECT_EQ(framing()->currentIndex(), 0);
  EXPECT_EQ(framing()->accessibleName(), "协议：");
  auto* port_box = control<QLineEdit>("Text2(1)");
  EXPECT_LT(port_box->mapTo(w, QPoint()).x(), framing()->mapTo(w, QPoint()).x());
  const int port_middle = port_box->mapTo(w, port_box->rect().center()).y();
  EXPECT_LT(std::abs(framing()->mapTo(w, framing()->rect().center()).y() - port_middle),
            port_box->height());
  // Modbus TCP with nothing typed for the port offers the gateway's 502;
  // a port already typed stays.
  port_box->clear();
  choose_framing(1);
  EXPECT_EQ(port_box->text(), "502");
  port_box->setText("4196");
  choose_framing(0);
  choose_framing(1);
  EXPECT_EQ(port_box->text(), "4196");

  control<QLineEdit>("Text2(0)")->setText("127.0.0.1");
  port_box->setText(QString::number(sim.port()));
  connect_and_wait();
  single_poll();
  EXPECT_EQ(w->log_row(), 2);
  EXPECT_EQ(pqsim_writes(), 1);  // the poll's page lock reached the instrument over Modbus TCP
  button("btnconect")->click();
  quit();
  Workbook book = settings_file();
  EXPECT_EQ(book.text(1, 40, 1), "1");
  EXPECT_EQ(book.text(1, 43, 1), "mbap");

  // The next start is in Modbus TCP mode and polls again.
  w = start();
  EXPECT_EQ(framing()->currentIndex(), 1);
  connect_and_wait();
  single_poll();
  EXPECT_EQ(w->log_row(), 2);
  EXPECT_EQ(pqsim_writes(), 2);
  button("btnconect")->click();
  quit();

  // A settings file written before the framing row existed reads as RTU.
  book = settings_file();
  book.set_text(1, 43, 1, QString());
  QString error;
  ASSERT_TRUE(save_vts(book, dir_.filePath("para.vts"), &error)) << error.toStdString();
  start();
  EXPECT_EQ(framing()->currentIndex(), 0);
  quit();
  EXPECT_EQ(settings_file().text(1, 43, 1), "rtu");
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
}  // namespace pq::test

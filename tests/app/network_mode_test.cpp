// The network mode: the mode options, "连接"/"断开" and the socket's events,
// against a TCP server on the loopback address and against pqsim over TCP;
// the mode, host and port kept in the settings file across runs.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include "link/line_supervisor.h"
#include "main_window_fixture.h"
#include "platform/chart/chart_view.h"
#include "platform/vts_file.h"
#include "sim/sim_process.h"

namespace pq::test {
namespace {

class NetworkModeTest : public MainWindowTest {
 protected:
  void switch_to_network(quint16 port) {
    control<QRadioButton>("Option1(1)")->click();
    control<QLineEdit>("Text2(0)")->setText("127.0.0.1");
    control<QLineEdit>("Text2(1)")->setText(QString::number(port));
  }
  void expect_requests_enabled(bool on) {
    for (const char* name : {"Command1(0)", "Command1(3)", "Command1(5)"})
      EXPECT_EQ(button(name)->isEnabled(), on) << name;
  }
  void expect_mode_options_enabled(bool on) {
    for (const char* name : {"Option1(0)", "Option1(1)"})
      EXPECT_EQ(control<QRadioButton>(name)->isEnabled(), on) << name;
  }
};

TEST_F(NetworkModeTest, ConnectEnablesRequestsAndAPeerCloseDisablesThem) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  app::frm_main& w = open(LiveInstrument().make());
  switch_to_network(server.serverPort());
  EXPECT_TRUE(w.network_mode());
  QPushButton* connect_button = button("btnconect");
  EXPECT_TRUE(connect_button->isVisible());
  EXPECT_EQ(connect_button->text(), "连接");
  expect_requests_enabled(false);

  connect_button->click();
  ASSERT_TRUE(server.waitForNewConnection(30000));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(wait_for([&] { return connect_button->text() == "断开"; }));
  expect_requests_enabled(true);
  expect_mode_options_enabled(false);

  // Closed by the peer: disconnected, the mode options free again.
  peer->close();
  ASSERT_TRUE(wait_for([&] { return connect_button->text() == "连接"; }));
  expect_requests_enabled(false);
  expect_mode_options_enabled(true);

  // Back to serial mode: the requests are open again, the button hides.
  control<QRadioButton>("Option1(0)")->click();
  EXPECT_FALSE(w.network_mode());
  EXPECT_FALSE(connect_button->isVisible());
  expect_requests_enabled(true);
}

TEST_F(NetworkModeTest, ASocketErrorIsShownWithItsOwnText) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed_port = probe.serverPort();
  probe.close();
  // What a socket says about that port, asked here without the window.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, closed_port);
  ASSERT_FALSE(socket.waitForConnected(30000));
  const QString description = socket.errorString();
  ASSERT_FALSE(description.isEmpty());

  open(LiveInstrument().make());
  switch_to_network(closed_port);
  button("btnconect")->click();
  ASSERT_TRUE(wait_for([] { return !message_texts(false).isEmpty(); }));
  EXPECT_EQ(message_texts(true), QStringList{description});
  EXPECT_EQ(button("btnconect")->text(), "连接");
  expect_requests_enabled(false);
  expect_mode_options_enabled(true);
}

TEST_F(NetworkModeTest, DisconnectReturnsTheModeOptions) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  open(LiveInstrument().make());
  switch_to_network(server.serverPort());
  button("btnconect")->click();
  ASSERT_TRUE(server.waitForNewConnection(30000));
  ASSERT_TRUE(wait_for([&] { return button("btnconect")->text() == "断开"; }));
  expect_mode_options_enabled(false);
  button("btnconect")->click();
  EXPECT_EQ(button("btnconect")->text(), "连接");
  expect_requests_enabled(false);
  expect_mode_options_enabled(true);
}

// The line is not switched under a serial patrol either.
TEST_F(NetworkModeTest, ASerialPatrolHoldsTheModeOptions) {
  app::frm_main& w = open(LiveInstrument().make());
  ASSERT_TRUE(control<QCheckBox>("Check1")->isChecked());
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 3; }));
  expect_mode_options_enabled(false);
  button("Command1(0)")->click();  // "停止"
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  expect_mode_options_enabled(true);
  EXPECT_FALSE(w.network_mode());
}

// The user's way to a serial-to-network converter: the mode options are on
// screen where the design puts them, a poll goes to pqsim over TCP, and the
// mode, host and port come back at the next start; the designed rows of the
// settings file hold what they always held.
TEST_F(NetworkModeTest, ModeHostAndPortSurviveARestartBothWays) {
  const QString log = dir_.filePath("writes.log");
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--write-log", log}));
  const auto pqsim_writes = [&log] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
  };
  auto serial_peer = LiveInstrument().make();
  const auto start = [&] {
    app::MainOptions o = options(serial_peer);
    o.cycle.reply_timeout_ms = 3000;  // a reply over TCP from another process
    return &open_with(std::move(o));
  };
  const auto quit = [&] {
    button("Command1(4)")->click();
    window_.reset();
    session_.reset();
  };
  const auto designed_rows = [&] {
    Workbook book;
    QString error;
    EXPECT_TRUE(load_vts(dir_.filePath("para.vts"), &book, &error)) << error.toStdString();
    QStringList rows;
    for (int row : {10, 20, 21, 22, 23, 24, 25, 30}) rows << book.text(1, row, 1);
    return std::make_pair(rows, book);
  };

  // Serial to network.
  app::frm_main* w = start();
  auto* serial = control<QRadioButton>("Option1(0)");
  auto* network = control<QRadioButton>("Option1(1)");
  EXPECT_TRUE(serial->isVisible());
  EXPECT_TRUE(network->isVisible());
  EXPECT_TRUE(serial->isChecked());
  EXPECT_FALSE(w->findChild<QLabel*>("Label2(1)")->isVisible());  // "相序" stays hidden
  EXPECT_LT(serial->geometry().x(), network->geometry().x());
  EXPECT_LT(network->mapTo(w, QPoint()).x(),
            control<QComboBox>("Combo1(0)")->mapTo(w, QPoint()).x());
  quit();
  const auto [serial_rows, serial_book] = designed_rows();
  EXPECT_EQ(serial_book.text(1, 40, 1), "0");

  w = start();
  switch_to_network(sim.port());
  button("btnconect")->click();
  ASSERT_TRUE(wait_for([&] { return button("btnconect")->text() == "断开"; }));
  single_poll();
  EXPECT_EQ(w->log_row(), 2);
  EXPECT_EQ(pqsim_writes(), 1);  // the poll's page lock went to pqsim
  const auto serial_frames = serial_peer->written().size();
  button("btnconect")->click();
  quit();
  const auto [network_rows, network_book] = designed_rows();
  EXPECT_EQ(network_rows, serial_rows);
  EXPECT_EQ(network_book.text(1, 40, 1), "1");
  EXPECT_EQ(network_book.text(1, 41, 1), "127.0.0.1");
  EXPECT_EQ(network_book.text(1, 42, 1), QString::number(sim.port()));

  // The next start is in network mode with the converter's address, not yet
  // connected: "连接" connects to pqsim again.
  w = start();
  EXPECT_TRUE(w->network_mode());
  EXPECT_TRUE(control<QRadioButton>("Option1(1)")->isChecked());
  EXPECT_EQ(control<QLineEdit>("Text2(0)")->text(), "127.0.0.1");
  EXPECT_EQ(control<QLineEdit>("Text2(1)")->text(), QString::number(sim.port()));
  EXPECT_TRUE(button("btnconect")->isVisible());
  EXPECT_EQ(button("btnconect")->text(), "连接");
  expect_requests_enabled(false);
  button("btnconect")->click();
  ASSERT_TRUE(wait_for([&] { return button("btnconect")->text() == "断开"; }));
  single_poll();
  EXPECT_EQ(pqsim_writes(), 2);

  // Network to serial: the poll goes to the serial line, and so does the next start.
  button("btnconect")->click();
  control<QRadioButton>("Option1(0)")->click();
  EXPECT_FALSE(w->network_mode());
  single_poll();
  EXPECT_EQ(pqsim_writes(), 2);
  EXPECT_GT(serial_peer->written().size(), serial_frames);
  quit();
  const auto [back_rows, back_book] = designed_rows();
  EXPECT_EQ(back_rows, serial_rows);
  EXPECT_EQ(back_book.text(1, 40, 1), "0");
  EXPECT_EQ(back_book.text(1, 41, 1), "127.0.0.1");  // the converter's address is kept

  w = start();
  EXPECT_FALSE(w->network_mode());
  EXPECT_TRUE(control<QRadioButton>("Option1(0)")->isChecked());
  EXPECT_FALSE(button("btnconect")->isVisible());
  EXPECT_EQ(control<QLineEdit>("Text2(1)")->text(), QString::number(sim.port()));
  expect_requests_enabled(true);
  EXPECT_EQ(sim.stop(), 0);
}

// Gap points of the trend, and how many stretches they lie in.
struct TrendGaps {
  int points = 0, stretches = 0, first = -1, last = -1;
};
TrendGaps trend_gaps(const ChartView& trend) {
  TrendGaps g;
  for (int p = 0; p < trend.point_count(); ++p) {
    if (!trend.is_gap(p)) continue;
    if (g.points == 0 || !trend.is_gap(p - 1)) ++g.stretches;
    ++g.points;
    if (g.first < 0) g.first = p;
    g.last = p;
  }
  return g;
}

class NetworkPatrolOutage : public NetworkModeTest,
                            public ::testing::WithParamInterface<const char*> {};

// A patrol over the network outlives the converter going away: while the
// line is gone the window says that it is being re-established and since
// when, without moving a designed control; once pqsim is back the text goes
// and the polls go on. pqsim stays away through the first try. The outage is
// one band in the trend: a gap for the poll that found the line gone and one
// for each failed try, whatever the delay; the ticks between the tries are
// skipped without a sequence posted for each.
TEST_P(NetworkPatrolOutage, ReestablishesTheLineAndShowsTheOutageAsOneBandOfAFewGaps) {
  auto sim = std::make_unique<pq::sim::test::SimProcess>();
  ASSERT_TRUE(sim->start({"--tcp", "0"}));
  const quint16 port = sim->port();
  app::MainOptions o = options(LiveInstrument().make());
  o.cycle.reply_timeout_ms = 3000;  // a reply over TCP from another process
  app::frm_main& w = open_with(std::move(o));
  switch_to_network(port);
  button("btnconect")->click();
  ASSERT_TRUE(wait_for([&] { return button("btnconect")->text() == "断开"; }));
  control<QLineEdit>("Text3")->setText(GetParam());
  ASSERT_TRUE(control<QCheckBox>("Check1")->isChecked());
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 3; }));

  // Sequences posted while the line is lost, and the failed tries.
  bool in_outage = false;
  int posted = 0, failed_tries = -1;
  QObject listening;
  QObject::connect(session_.get(), &app::Session::line_event, &listening, [&](const LineEvent& e) {
    in_outage = e.kind == LineEvent::Kind::Lost;
    if (e.kind == LineEvent::Kind::Restored) failed_tries = e.failed_tries;
  });
  QObject::connect(session_.get(), &app::Session::live_changed, &listening, [&](bool live) {
    if (live && in_outage) ++posted;
  });

  auto* status = control<QLabel>("LabelLink");
  EXPECT_TRUE(status->isHidden());
  std::vector<QRect> designed;
  const char* names[] = {"Check1",      "Command1(0)", "Command1(5)",
                         "Command1(1)", "Command1(4)", "btnconect"};
  for (const char* name : names) designed.push_back(control<QWidget>(name)->geometry());

  ChartView* trend = w.trend_chart();
  ASSERT_EQ(sim->stop(), 0);
  ASSERT_TRUE(wait_for([&] { return !status->isHidden(); }));
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^正在重新建立连接…\n断开于 \\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                  .match(status->text())
                  .hasMatch())
      << status->text().toStdString();
  EXPECT_EQ(status->accessibleName(), "连接状态");
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Running);
  for (std::size_t i = 0; i < designed.size(); ++i)
    EXPECT_EQ(control<QWidget>(names[i])->geometry(), designed[i]) << names[i];
  // The poll that found the line gone and the first try, 1 s later.
  ASSERT_TRUE(wait_for([&] { return trend_gaps(*trend).points >= 2; }));
  const int rows = w.log_row();

  sim = std::make_unique<pq::sim::test::SimProcess>();
  ASSERT_TRUE(sim->start({"--tcp", QString::number(port)}));
  ASSERT_TRUE(wait_for([&] { return status->isHidden() && w.log_row() > rows; }));
  EXPECT_EQ(button("btnconect")->text(), "断开");
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Running);
  button("Command1(0)")->click();  // "停止"
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Idle);
  ASSERT_TRUE(wait_for([&] { return idle(); }));

  // The outage in the trend: one stretch of gaps between the polls before it
  // and those after it, one gap for the loss and one for each failed try.
  EXPECT_GE(failed_tries, 1) << "pqsim was away through the first try";
  const TrendGaps gaps = trend_gaps(*trend);
  EXPECT_EQ(gaps.stretches, 1);
  EXPECT_EQ(gaps.points, 1 + failed_tries);
  EXPECT_EQ(trend->point_count() - gaps.points, w.log_row() - 1) << "a log row per good poll";
  EXPECT_GE(gaps.first, 2) << "after the polls before the loss";
  EXPECT_LT(gaps.last, trend->point_count() - 1) << "the curve resumes";
  // A sequence for each try, give or take one a try that came a millisecond
  // early (the window's clock and the line's), and the one that found the
  // line gone when the socket told first.
  EXPECT_GE(posted, failed_tries + 1);
  EXPECT_LE(posted, 2 * (failed_tries + 1) + 1);
  button("btnconect")->click();
  EXPECT_EQ(sim->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, NetworkPatrolOutage, ::testing::Values("0", "0.2"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "delay_0" : "delay_0_2");
                         });

}  // namespace
}  // namespace pq::test

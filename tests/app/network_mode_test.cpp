// The dormant network mode: the mode options, "连接"/"断开" and the socket's
// events, against a TCP server on the loopback address.
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>

#include "main_window_fixture.h"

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
  EXPECT_FALSE(control<QRadioButton>("Option1(0)")->isEnabled());

  peer->close();
  ASSERT_TRUE(wait_for([&] { return connect_button->text() == "连接"; }));
  expect_requests_enabled(false);

  // Back to serial mode: the requests are open again, the button hides.
  control<QRadioButton>("Option1(0)")->setEnabled(true);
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
  open(LiveInstrument().make());
  switch_to_network(closed_port);
  button("btnconect")->click();
  ASSERT_TRUE(wait_for([] { return !message_texts(false).isEmpty(); }));
  const QStringList shown = message_texts(true);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_FALSE(shown[0].isEmpty());
  EXPECT_EQ(button("btnconect")->text(), "连接");
  expect_requests_enabled(false);
}

}  // namespace
}  // namespace pq::test

// A serial port the user may not open: pqlink says so in one line on stderr,
// pqdesk in one message box per port naming the remedy (the group dialout).
//
// Permissions do not bite root, so ctest runs this test as an unprivileged
// user (tests/support/run_as_nobody.sh); the test makes its own pseudo-terminal
// and takes every permission from it, so that opening it fails with EACCES.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "link/port_access.h"
#include "link/request_cycle.h"
#include "session/session.h"
#include "support/message_boxes.h"

namespace pq::test {
namespace {

class PortPermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any device; ctest runs this as nobody";
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    device_ = QString::fromLocal8Bit(::ptsname(master_));
    ASSERT_EQ(::chmod(device_.toLocal8Bit().constData(), 0), 0);
    ASSERT_LT(::open(device_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY), 0);
    ASSERT_EQ(errno, EACCES);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }
  int master_ = -1;
  QString device_;
};

TEST_F(PortPermissionTest, PqlinkSaysWhyAndTheRemedyInOneLine) {
  QProcess pqlink;
  pqlink.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink",
               {"--serial", device_, "--timeout", "100", "read", "0", "2", "2"});
  ASSERT_TRUE(pqlink.waitForFinished(30000));
  EXPECT_EQ(pqlink.exitCode(), 1);
  EXPECT_TRUE(pqlink.readAllStandardOutput().isEmpty());
  const QString err = QString::fromLocal8Bit(pqlink.readAllStandardError());
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
  EXPECT_TRUE(err.startsWith("pqlink: ")) << err.toStdString();
  EXPECT_TRUE(err.contains(device_)) << err.toStdString();
  EXPECT_TRUE(err.contains(port_denied_reason(current_user_name()))) << err.toStdString();
  EXPECT_TRUE(err.contains("usermod -aG dialout")) << err.toStdString();
}

class ReadOnce : public Sequence {
 public:
  void run(SequenceContext& context) override {
    RequestCycle cycle(context.link());
    result = cycle.TX(0, ValueKind::Int16, 2);
  }
  ReadResult result;
};

TEST_F(PortPermissionTest, PqdeskExplainsOncePerPortNamingTheGroup) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  app::SessionOptions options;
  options.settings_path = scratch.filePath("para.vts");
  options.list_ports = [device = device_] { return std::vector<SerialPortEntry>{{1, device}}; };
  app::Session session(options);
  session.set_link_settings({1, 1, 9600, 0, 0, 0}, 0);  // address 1, COM1
  // The link reports the refused port before the sequence returns, so once
  // a run has finished the session has heard of its refusal.
  for (int round = 1; round <= 2; ++round) {
    auto read = std::make_shared<ReadOnce>();
    auto run = session.post(nullptr, read);
    ASSERT_TRUE(run);
    QSignalSpy finished(run.get(), &app::Run::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(read->result.outcome, Outcome::NotSent);
    QApplication::processEvents();
  }
  // Two refused requests, one message.
  const QStringList boxes = close_open_boxes();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
  EXPECT_EQ(boxes[0], port_denied_message(device_, current_user_name()));
  EXPECT_TRUE(boxes[0].contains(device_));
  EXPECT_TRUE(boxes[0].contains("dialout"));
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("没有权限")));
}

}  // namespace
}  // namespace pq::test

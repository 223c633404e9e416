// The request cycle over a real pseudo-terminal pair (socat), the other end
// answered by a scripted instrument.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <thread>

#include "link/fake_peer.h"
#include "link/request_cycle.h"
#include "link/serial_line_settings.h"
#include "link/serial_transport.h"
#include "link/socat_pair.h"
#include "support/program_run.h"

using namespace pq;
using pq::test::FakePeer;

namespace {

constexpr int kTimeout = 500;   // paths that end in a time-out; room for a loaded machine
constexpr int kPatient = 5000;  // paths that must get their reply, however loaded the machine

class PtyResponder {
 public:
  explicit PtyResponder(const QString& path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~PtyResponder() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  FakePeer& script() { return peer_; }
  void send(const QByteArray& bytes) {
    (void)!::write(fd_, bytes.constData(), size_t(bytes.size()));
  }

 private:
  void serve() {
    QByteArray pending;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, int(n));
      while (pending.size() >= 2) {
        const int need = pending[1] == 0x10 ? 13 : 8;
        if (pending.size() < need) break;
        const QByteArray frame = pending.left(need);
        pending.remove(0, need);
        for (const ReplyChunk& c : peer_.on_bytes(frame)) {
          if (c.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
          send(c.bytes);
        }
      }
    }
  }
  int fd_ = -1;
  FakePeer peer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// True once bytes wait to be read at the device (nothing is read from it).
bool bytes_wait_at(const QString& device) {
  const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool ready = ::poll(&p, 1, 5000) > 0 && (p.revents & POLLIN);
  ::close(fd);
  return ready;
}

class SerialCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready()) << "socat did not make the pseudo-terminal pair";
    responder = std::make_unique<PtyResponder>(pair.peer_end());
    ASSERT_TRUE(responder->ok());
    const QString device = pair.link_end();
    core.set_port_resolver([device](int port) { return port == 3 ? device : QString(); });
    core.set_settings(LinkSettings{1, 3, 115200});
  }
  RequestCycle cycle(int timeout_ms = kTimeout) {
    CycleOptions o;
    o.reply_timeout_ms = timeout_ms;
    return RequestCycle(core, o);
  }
  test::SocatPair pair;
  std::unique_ptr<PtyResponder> responder;
  LinkCore core;
};

TEST_F(SerialCycleTest, ReadsAndWritesOverThePseudoTerminal) {
  QByteArray data;
  data.append(float_to_bytes(230.5f)).append(float_to_bytes(-1.25f));
  responder->script().script(FakePeer::whole(test::read_reply(1, data)));
  responder->script().script(FakePeer::whole(test::write_reply(1, 130)));
  RequestCycle link = cycle(kPatient);
  const ReadResult r = link.TX(256, ValueKind::Float32, 4);
  ASSERT_TRUE(r.good());
  EXPECT_EQ(r.values, (std::vector<double>{230.5, -1.25}));
  EXPECT_TRUE(link.TX_set(4, 0, 130, 2.0f));
  ASSERT_EQ(responder->script().written().size(), 2u);
  EXPECT_EQ(responder->script().written()[1], build_write_frame(1, 4, 0, 130, 2.0f));
}

TEST_F(SerialCycleTest, StaleBytesAreDiscardedBeforeTheFrameIsWritten) {
  std::vector<TrafficEvent> traffic;
  core.on_traffic = [&](const TrafficEvent& e) { traffic.push_back(e); };
  // Bytes of an earlier exchange wait on the line when the request starts.
  const QByteArray stale = QByteArray::fromHex("01 03 04 DE AD BE EF");
  responder->send(stale);
  ASSERT_TRUE(bytes_wait_at(pair.link_end())) << "socat did not pass the stale bytes on";
  QByteArray data;
  data.append(float_to_bytes(1.0f));
  responder->script().script(FakePeer::whole(test::read_reply(1, data)));
  RequestCycle link = cycle(kPatient);
  const ReadResult r = link.TX(256, ValueKind::Float32, 2);
  ASSERT_TRUE(r.good());
  EXPECT_EQ(r.values, std::vector<double>{1.0});
  // Taken on the first attempt: the stale bytes never mixed with the reply.
  EXPECT_EQ(responder->script().written().size(), 1u);
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic[0].direction, TrafficDirection::Discarded);
  EXPECT_EQ(traffic[0].bytes, stale);
}

TEST_F(SerialCycleTest, ShortReplyIsBadAtTheTimeOutAndAnUnknownPortFailsAtOnce) {
  const QByteArray cut = test::read_reply(1, QByteArray(8, '\x11')).left(7);
  for (int i = 0; i < 3; ++i) responder->script().script(FakePeer::whole(cut));
  RequestCycle link = cycle();
  const ReadResult r = link.TX(256, ValueKind::Float32, 4);
  EXPECT_EQ(r.outcome, Outcome::BadReply);
  EXPECT_EQ(r.attempts, 3);
  EXPECT_EQ(core.receive_buffer(), cut);

  core.set_settings(LinkSettings{1, 9, 115200});  // no device behind COM9
  EXPECT_EQ(link.TX(256, ValueKind::Float32, 2).outcome, Outcome::NotSent);
  EXPECT_EQ(responder->script().written().size(), 3u);
}

TEST_F(SerialCycleTest, ExceptionReplyEndsTheRequestWithoutWaitingForTheTimer) {
  responder->script().script(FakePeer::whole(test::exception_reply(1, 3, 2)));
  responder->script().script(FakePeer::whole(test::exception_reply(1, 0x10, 3)));
  RequestCycle link = cycle(60000);  // a reply timer far longer than the test may take
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_EQ(r.outcome, Outcome::Exception);
  EXPECT_EQ(r.exception_code, 2);
  EXPECT_EQ(r.attempts, 1);
  EXPECT_FALSE(link.TX_set(4, 0, 130, 1.0));
  EXPECT_EQ(link.last_outcome(), Outcome::Exception);
  EXPECT_EQ(link.last_exception_code(), 3);
  EXPECT_EQ(responder->script().written().size(), 2u);
}

}  // namespace

// The port's lock file, seen from another program (pqlink) on the same
// pseudo-terminal: a port another program holds is refused with a reason,
// one it left behind by dying is taken over, and ours keeps others out while
// it is open and is theirs again once it has been let go after idling.
TEST_F(SerialCycleTest, PortLockFileKeepsOtherProgramsOutOnlyWhileThePortIsInUse) {
  const QString device = pair.link_end();
  const QString lock_path = serial_lock_file_path(device);
  ASSERT_FALSE(lock_path.isEmpty());
  // Reads of register 256 are answered, others not.
  responder->script().set_default([](const QByteArray& frame) {
    if (frame.size() != 8 || quint8(frame[2]) != 1 || quint8(frame[3]) != 0)
      return FakePeer::silence();
    return FakePeer::whole(test::read_reply(1, QByteArray(2 * quint8(frame[5]), '\0')));
  });
  const auto pqlink = [&](const QStringList& verb) {
    return test::run_program(QStringLiteral("pqlink"),
                             QStringList{"--serial", device, "--baud", "115200"} + verb, 60000);
  };
  const auto lock_owner = [&] {
    qint64 pid = 0;
    QString host, app;
    return QLockFile(lock_path).getLockInfo(&pid, &host, &app) ? pid : 0;
  };

  // pqlink waits for a reply that never comes, holding the port.
  QProcess other;
  other.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink",
              {"--serial", device, "--timeout", "60000", "read", "999", "2", "2"});
  ASSERT_TRUE(other.waitForStarted(10000));
  QDeadlineTimer deadline(30000);
  while (lock_owner() != other.processId() && !deadline.hasExpired()) QThread::msleep(5);
  ASSERT_EQ(lock_owner(), other.processId());
  RequestCycle link = cycle(kPatient);
  EXPECT_FALSE(link.TX(256, ValueKind::Int16, 2).good());
  EXPECT_EQ(link.last_outcome(), Outcome::NotSent);
  EXPECT_EQ(link.last_error(), "cannot open " + device + ": the port is in use by another program");
  // Killed, it leaves its lock file behind: a lock whose owner is gone binds nobody.
  other.kill();
  ASSERT_TRUE(other.waitForFinished(10000));
  ASSERT_TRUE(link.TX(256, ValueKind::Int16, 2).good()) << link.last_error().toStdString();
  core.release_line();
  EXPECT_FALSE(QFile::exists(lock_path));

  // Our port in use: pqlink is refused; idle, it is let go and pqlink reads.
  SerialTransport ours([device](int) { return device; }, 50);
  QString error;
  ASSERT_TRUE(ours.prepare(LinkSettings{1, 1, 115200}, &error)) << error.toStdString();
  EXPECT_EQ(lock_owner(), QCoreApplication::applicationPid());
  const test::ProgramRun refused = pqlink({"read", "256", "2", "2"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.trimmed(), "pqlink: read failed: request not sent: cannot open " + device +
                                       ": the port is in use by another program");
  ours.finish(false);
  deadline.setRemainingTime(30000);
  while (ours.is_open() && !deadline.hasExpired()) QThread::msleep(5);
  ASSERT_FALSE(ours.is_open());
  EXPECT_FALSE(QFile::exists(lock_path));
  const test::ProgramRun read = pqlink({"read", "256", "2", "2"});
  EXPECT_EQ(read.code, 0) << read.err.toStdString();
  EXPECT_EQ(read.out, "0\n0\n");
}

// The link against the pqsim program over a real pseudo-terminal and TCP:
// replies that are not the answer to the request are refused and tried
// again, an exception ends the request at once, int32 writes arrive exactly
// (pqsim's write log), and the serial port is opened once for a run of
// requests, let go when idle, and opened afresh after the device came back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "link/link_core.h"
#include "link/request_cycle.h"
#include "sim/sim_process.h"

using namespace pq;
using pq::sim::test::SimProcess;

namespace {

constexpr int kPatient = 5000;  // replies must come, however loaded the machine

// Opens and closes of a device file as the kernel reports them: seen from
// outside the link.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& device)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(::inotify_add_watch(fd_, device.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE)) {}
  ~OpenWatch() { ::close(fd_); }
  bool ok() const { return fd_ >= 0 && watch_ >= 0; }
  int opens() {
    drain();
    return opens_;
  }
  int closes() {
    drain();
    return closes_;
  }
  // True once `n` closes have been seen, false after `timeout_ms`.
  bool wait_for_closes(int n, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    while (closes() < n && !deadline.hasExpired()) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    return closes_ >= n;
  }

 private:
  void drain() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_OPEN) ++opens_;
        if (event->mask & IN_CLOSE) ++closes_;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }
  int fd_;
  int watch_;
  int opens_ = 0;
  int closes_ = 0;
};

RequestCycle patient_cycle(LinkCore& core) {
  CycleOptions options;
  options.reply_timeout_ms = kPatient;
  return RequestCycle(core, options);
}

QByteArray file_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LineOverPqsim, PtyRefusesStrayRepliesWritesInt32ExactlyAndOpensThePortOnce) {
  QTemporaryDir dir;
  const QString log = dir.filePath("writes.log");
  SimProcess sim;
  ASSERT_TRUE(
      sim.start({"--pty", "--baud", "115200", "--wrong-address-every", "5", "--write-log", log}));
  const QString device = sim.first_line();
  OpenWatch watch(device);
  ASSERT_TRUE(watch.ok());
  LinkCore core;
  core.set_port_resolver([device](int port) { return port == 2 ? device : QString(); });
  core.set_settings(LinkSettings{1, 2, 115200});
  RequestCycle link = patient_cycle(core);

  // Requests 1-4: the page lock and three int32 writes at the edges of the range.
  ASSERT_TRUE(link.lock_set(0));
  for (double value : {2147483647.0, -2147483648.0, 16777217.0})
    EXPECT_TRUE(link.TX_set(1, 0, 76, value)) << value;
  EXPECT_EQ(file_text(log), "0 00000000 ok\n76 7fffffff ok\n76 80000000 ok\n76 01000001 ok\n");

  // From request 5 on, every 5th reply names address 2: that read is tried again.
  int retried = 0;
  for (int n = 0; n < 100; ++n) {
    const ReadResult r = link.TX(256, ValueKind::Float32, 54);
    ASSERT_TRUE(r.good()) << n;
    ASSERT_EQ(r.values.size(), 27u);
    if (r.attempts == 2)
      ++retried;
    else
      EXPECT_EQ(r.attempts, 1);
  }
  EXPECT_EQ(retried, 25);  // requests 5, 10, ..., 125
  EXPECT_EQ(link.TX(76, ValueKind::Int32, 2).values, std::vector<double>{16777217.0});
  EXPECT_EQ(watch.opens(), 1) << "one open for the whole run of requests";

  // Idle, the port is let go; the next request opens it again.
  EXPECT_TRUE(watch.wait_for_closes(1, 20000));
  EXPECT_TRUE(link.TX(256, ValueKind::Float32, 2).good());
  EXPECT_EQ(watch.opens(), 2);
  EXPECT_EQ(sim.stop(), 0);
}

TEST(LineOverPqsim, PortIsOpenedAfreshWhenTheDeviceComesBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("analyser");
  LinkCore core;
  core.set_idle_close_ms(600000);  // only the line going away lets it go here
  core.set_port_resolver([path](int) { return path; });
  core.set_settings(LinkSettings{1, 1, 115200});
  RequestCycle link = patient_cycle(core);
  {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--link", path}));
    EXPECT_TRUE(link.TX(256, ValueKind::Float32, 54).good());
    EXPECT_EQ(sim.stop(), 0);
  }
  // Gone: the open port has hung up, and there is no device to open.
  EXPECT_FALSE(link.TX(256, ValueKind::Float32, 54).good());
  EXPECT_EQ(link.last_outcome(), Outcome::NotSent);

  SimProcess again;
  ASSERT_TRUE(again.start({"--pty", "--link", path}));
  OpenWatch watch(again.first_line());
  ASSERT_TRUE(watch.ok());
  const ReadResult r = link.TX(256, ValueKind::Float32, 54);
  EXPECT_TRUE(r.good());
  EXPECT_EQ(r.attempts, 1);
  EXPECT_EQ(watch.opens(), 1);
  EXPECT_EQ(again.stop(), 0);
}

TEST(LineOverPqsim, TcpRefusesAReplyOfAnotherFunctionAndTriesAgain) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--wrong-function-every", "2"}));
  LinkCore core;
  core.set_network_mode(true);
  QString error;
  ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 2000, &error))
      << error.toStdString();
  core.set_settings(LinkSettings{1, 1, 9600});
  RequestCycle link = patient_cycle(core);
  std::vector<int> attempts;
  for (int n = 0; n < 4; ++n) {
    const ReadResult r = link.TX(256, ValueKind::Float32, 54);
    EXPECT_TRUE(r.good());
    attempts.push_back(r.attempts);
  }
  EXPECT_EQ(attempts, (std::vector<int>{1, 2, 2, 2}));
  // A write whose acknowledgement names another function is no success.
  EXPECT_FALSE(link.lock_set(0));  // request 8
  EXPECT_EQ(link.last_outcome(), Outcome::BadReply);
  core.tcp().close();
  EXPECT_EQ(sim.stop(), 0);
}

TEST(LineOverPqsim, ExceptionEndsTheRequestLongBeforeTheReplyTimer) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--baud", "9600", "--exception-every", "1"}));
  QProcess pqlink;
  pqlink.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink",
               {"--serial", sim.first_line(), "--timeout", "600000", "read", "256", "4", "54"});
  // Three reply timers would be half an hour; one exception reply is 5 bytes.
  ASSERT_TRUE(pqlink.waitForFinished(60000));
  EXPECT_EQ(pqlink.exitCode(), 1);
  EXPECT_TRUE(pqlink.readAllStandardError().contains("exception 4: server device failure"));
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace

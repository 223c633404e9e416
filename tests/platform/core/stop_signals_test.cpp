// Stop signals caught with real signals: the first is noted and the program
// goes on, the same one again ends it, a wait ends when one comes, an event
// loop hears of it, and the former handlers come back afterwards.
#include "platform/system/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <thread>

namespace pq::test {
namespace {

// The thread `tid` of this process is in the poll() system call.
bool in_poll(pid_t tid) {
  QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray call = file.readAll().split(' ').value(0);
  return call == "7" || call == "271";  // poll, ppoll (x86-64)
}

class Caught : public ::testing::TestWithParam<int> {};

// In a child of its own: how the child ended says what happened.
TEST_P(Caught, TheFirstIsNotedTheSameAgainEndsTheProgram) {
  const int first = GetParam();
  const int other = first == SIGTERM ? SIGHUP : SIGTERM;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StopSignals caught({SIGINT, SIGTERM, SIGHUP});
    if (!caught.installed() || caught.stopped().load() || caught.signal() != 0) ::_exit(10);
    ::raise(first);
    if (!caught.stopped().load() || caught.signal() != first) ::_exit(11);
    ::raise(other);  // noted, and the first stays the one
    if (caught.signal() != first) ::_exit(12);
    ::raise(first);
    ::_exit(13);  // still alive
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), first);
}

INSTANTIATE_TEST_SUITE_P(Signals, Caught, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(signal_name(info.param)).substr(3);
                         });

TEST(StopSignals, AWaitEndsWhenASignalComesAndTheFormerHandlerComesBack) {
  ASSERT_NE(::signal(SIGUSR1, SIG_IGN), SIG_ERR);
  {
    StopSignals caught({SIGUSR1});
    ASSERT_TRUE(caught.installed());
    EXPECT_FALSE(caught.wait_ms(20));
    StopSignals second({SIGUSR2});
    EXPECT_FALSE(second.installed()) << "one at a time";

    bool woke = false;
    std::atomic<pid_t> tid{0};
    QElapsedTimer took;
    took.start();
    std::thread sleeper([&] {
      tid = ::gettid();
      woke = caught.wait_ms(120000);
    });
    // The signal comes once the sleeper waits in poll().
    ASSERT_TRUE(QTest::qWaitFor([&] { return tid != 0 && in_poll(tid); }, 30000));
    ::kill(::getpid(), SIGUSR1);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_LT(took.elapsed(), 60000);
    EXPECT_TRUE(caught.wait_ms(120000)) << "a later wait ends at once";
  }
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::signal(SIGUSR1, SIG_DFL);
}

TEST(StopSignals, TheEventLoopHearsOfTheSignal) {
  StopSignals caught({SIGUSR2});
  int heard = 0;
  caught.notify(QCoreApplication::instance(), [&](int signal) {
    heard = signal;
    QCoreApplication::exit(7);
  });
  QTimer::singleShot(0, [] { ::raise(SIGUSR2); });
  // Only there so that a signal never heard fails the test instead of hanging it.
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
  EXPECT_EQ(QCoreApplication::exec(), 7);
  EXPECT_EQ(heard, SIGUSR2);
}

}  // namespace
}  // namespace pq::test

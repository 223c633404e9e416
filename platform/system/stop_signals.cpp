#include "platform/system/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>

namespace pq {

namespace {

// What the handler touches: lock-free atomics and a file descriptor.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::atomic<bool> g_stopped{false};
std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_taken{false};  // a StopSignals exists

void on_signal(int number) {
  const int saved = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
  g_stopped.store(true);
  const char byte = static_cast<char>(number);
  // Non-blocking: a full pipe already says that a signal came.
  [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<int> caught) : signals_(caught) {
  if (g_taken.exchange(true)) return;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_taken.store(false);
    return;
  }
  g_stopped.store(false);
  g_signal.store(0);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : signals_) sigaddset(&action.sa_mask, s);
  // SA_RESETHAND: the same signal again finds the default action and ends
  // the program.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  former_.resize(signals_.size());
  for (std::size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &action, &former_[i]);
  installed_ = true;
}

StopSignals::~StopSignals() {
  if (!installed_) return;
  notifier_.reset();
  for (std::size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &former_[i], nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_taken.store(false);
}

const std::atomic<bool>& StopSignals::stopped() const { return g_stopped; }

int StopSignals::signal() const { return g_signal.load(); }

bool StopSignals::wait_ms(qint64 ms) const {
  const QDeadlineTimer deadline(ms);
  while (!g_stopped.load()) {
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return false;
    // The bytes stay in the pipe: every later wait returns at once as well.
    // A signal that lands on this thread ends the poll with EINTR; the flag
    // is set by then.
    pollfd readable{installed_ ? g_pipe[0] : -1, POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(qMin<qint64>(left, INT_MAX)));
  }
  return true;
}

void StopSignals::notify(QObject* context, std::function<void(int)> handler) {
  if (!installed_ || notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, context,
                   [handler = std::move(handler)] {
                     char byte = 0;
                     while (::read(g_pipe[0], &byte, 1) == 1)
                       handler(static_cast<unsigned char>(byte));
                   });
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal";
  }
}

}  // namespace pq

// The serial line. The port is opened by the first request and kept open
// while the link is in use, so that a sequence's requests and a patrol's
// polls do not each pay for an open; it is closed once the link has been
// idle for about a second (other programs can then use the port), when the
// port or baud rate changes, after a line error (the next request opens it
// afresh), and when the link goes away.
#pragma once

#include <QLockFile>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "link/transport.h"

namespace pq {

class SerialTransport final : public Transport {
 public:
  // Maps the port number n of COMn to a device path; empty when unknown.
  using PortResolver = std::function<QString(int port)>;
  static constexpr int kIdleCloseMs = 1000;

  explicit SerialTransport(PortResolver resolver, int idle_close_ms = kIdleCloseMs);
  ~SerialTransport() override;

  bool is_network() const override { return false; }
  bool prepare(const LinkSettings& settings, QString* error) override;
  QByteArray take_stale() override;
  bool write(const QByteArray& frame, QString* error) override;
  LineRead read_some(QByteArray& into, int wait_ms) override;
  void finish(bool line_error) override;
  void release() override;

  bool is_open() const;

  // Told of a port the user may not open (link/port_access.h), on the thread
  // that asked for it, after the request's error is set.
  std::function<void(const QString& device)> on_access_denied;

 private:
  bool open_locked(const QString& device, int baud, QString* error);
  void close_locked();
  bool hung_up_locked() const;
  void close_when_idle();

  PortResolver resolver_;
  const std::chrono::milliseconds idle_close_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread closer_;  // closes the port when the link has been idle long enough
  bool quitting_ = false;
  bool in_request_ = false;  // the link thread uses the port: it stays open
  bool closer_waits_for_request_ = false;
  std::chrono::steady_clock::time_point idle_since_;
  int fd_ = -1;
  QString device_;
  int baud_ = 0;
  std::unique_ptr<QLockFile> lock_;  // the port's lock file, as other serial programs keep it
};

}  // namespace pq

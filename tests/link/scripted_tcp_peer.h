// A converter on TCP loopback that answers each frame from a script, piece by
// piece with pauses. Plain sockets on its own thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "link/fake_peer.h"

namespace pq::test {

class ScriptedTcpPeer {
 public:
  // How the peer cuts the master's bytes into frames: RTU by function, or a
  // Modbus TCP gateway by the header's length.
  enum class Framing { Rtu, Mbap };
  explicit ScriptedTcpPeer(Framing framing = Framing::Rtu) : framing_(framing) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listen_fd_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedTcpPeer() {
    stop_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    if (conn_fd_ >= 0) ::shutdown(conn_fd_, SHUT_RDWR);
    thread_.join();
    if (conn_fd_ >= 0) ::close(conn_fd_);
  }
  quint16 port() const { return port_; }
  // Bytes handed to the connection so far (on loopback they are then at the client).
  long long bytes_sent() const { return bytes_sent_.load(); }
  FakePeer& script() { return peer_; }

 private:
  void serve() {
    conn_fd_ = ::accept(listen_fd_, nullptr, nullptr);
    if (conn_fd_ < 0) return;
    QByteArray pending;
    char buf[512];
    while (!stop_) {
      const ssize_t n = ::recv(conn_fd_, buf, sizeof buf, 0);
      if (n <= 0) return;
      pending.append(buf, int(n));
      for (;;) {
        if (pending.size() < (framing_ == Framing::Mbap ? 6 : 2)) break;
        const int need = framing_ == Framing::Mbap
                             ? 6 + ((std::uint8_t(pending[4]) << 8) | std::uint8_t(pending[5]))
                         : pending[1] == 0x10 ? 13
                                              : 8;
        if (pending.size() < need) break;
        const QByteArray frame = pending.left(need);
        pending.remove(0, need);
        for (const ReplyChunk& c : peer_.on_bytes(frame)) {
          if (c.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
          const ssize_t sent =
              ::send(conn_fd_, c.bytes.constData(), size_t(c.bytes.size()), MSG_NOSIGNAL);
          if (sent > 0) bytes_sent_ += sent;
        }
      }
    }
  }

  Framing framing_;
  FakePeer peer_;
  int listen_fd_ = -1;
  std::atomic<int> conn_fd_{-1};  // set by the serving thread, read by the destructor
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_sent_{0};
  std::thread thread_;
};

}  // namespace pq::test

// The link: the transports and the state of the one outstanding request,
// shared by every window. Lives on the link thread; only that thread calls it.
#pragma once

#include <QDateTime>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "link/frame_peer.h"
#include "link/link_types.h"
#include "link/serial_transport.h"
#include "link/supervised_line.h"
#include "link/tcp_transport.h"

namespace pq {

enum class TrafficDirection { Sent, Received, Discarded };

// One frame on the wire, for the traffic view and traces. It carries what
// it takes to read it without the link (link/traffic_decode.h): the request
// it belongs to and how that request decodes its values. Every attempt that
// was sent ends in one Received event, also when nothing came back (empty
// bytes, verdict time-out).
struct TrafficEvent {
  QDateTime time;
  TrafficDirection direction = TrafficDirection::Sent;
  QByteArray bytes;
  quint64 request_id = 0;     // one per attempt
  QByteArray request;         // the frame sent (Sent) or answered (Received)
  int kind = 0;               // the ValueKind the request decodes by; 0: not decoded
  int attempt = 0;            // of the request, from 1
  AttemptRecord verdict;      // Received: the attempt's verdict
  qint64 round_trip_us = -1;  // Received: from the frame's send to the verdict
  // How `bytes` and `request` are framed.
  Framing framing = Framing::Rtu;
};

class LinkCore : public QObject {
  Q_OBJECT
 public:
  explicit LinkCore(QObject* parent = nullptr);
  ~LinkCore() override;

  // A new port or baud rate lets the open serial port go.
  void set_settings(const LinkSettings& settings);
  const LinkSettings& settings() const { return settings_; }

  // Network mode chooses the TCP transport for every request.
  void set_network_mode(bool on) { network_mode_ = on; }
  bool network_mode() const { return network_mode_; }

  // How requests are framed on the line (RTU unless a Modbus TCP gateway is
  // named); every request cycle frames by it.
  void set_framing(Framing framing) { framing_ = framing; }
  Framing framing() const { return framing_; }
  // The next Modbus TCP transaction id: one per attempt, so a late reply to
  // an earlier attempt is told from this one's.
  quint16 next_transaction() { return ++transaction_; }

  void set_port_resolver(SerialTransport::PortResolver resolver);
  // How long the serial port stays open once the link is idle.
  void set_idle_close_ms(int ms);
  // An instrument in the same process replaces the serial line (whatever the
  // port resolver); attaching none returns to the serial line.
  void attach_peer(std::shared_ptr<FramePeer> peer);

  // The flag that stops the running work (the link thread's stop flag);
  // requests give up their wait soon after it is set.
  void set_stop_flag(const std::atomic<bool>* flag) { stop_flag_ = flag; }
  const std::atomic<bool>* stop_flag() const { return stop_flag_; }
  bool stop_requested() const { return stop_flag_ && stop_flag_->load(); }

  TcpTransport& tcp() { return *tcp_; }
  Transport& transport();
  // While set (a patrol runs), a lost line is tried again with back-off
  // (link/line_supervisor.h); null ends the supervision. Not owned.
  void set_supervisor(LineSupervisor* supervisor);
  LineSupervisor* supervisor() const { return supervisor_; }
  // Lets the serial port go now (it is opened again by the next request).
  void release_line() { serial_->release(); }

  // Shared reply state of the last request.
  ReplyState reply_state() const { return reply_state_; }
  const QByteArray& receive_buffer() const { return receive_buffer_; }
  int expected_reply_length() const { return tcp_->expected_reply_length(); }

  // Called by the request cycle.
  quint64 begin_request() { return ++request_id_; }
  void record(TrafficDirection direction, const QByteArray& bytes);
  // A whole event, stamped here with the time and the request id. A Received
  // event goes out even without bytes: it carries the attempt's verdict.
  void record(TrafficEvent event);
  void settle(ReplyState state, const QByteArray& bytes) {
    reply_state_ = state;
    receive_buffer_ = bytes;
  }
  void mark_waiting() {
    reply_state_ = ReplyWaiting;
    receive_buffer_.clear();
  }

  // Every frame sent and received, with its time and direction.
  std::function<void(const TrafficEvent&)> on_traffic;
  // A serial port the user may not open.
  std::function<void(const QString& device)> on_port_denied;

 private:
  LinkSettings settings_;
  bool network_mode_ = false;
  Framing framing_ = Framing::Rtu;
  quint16 transaction_ = 0;
  void rebuild_line();

  SerialTransport::PortResolver resolver_;
  int idle_close_ms_ = SerialTransport::kIdleCloseMs;
  std::shared_ptr<FramePeer> peer_;
  std::unique_ptr<Transport> serial_;
  TcpTransport* tcp_;  // child QObject
  LineSupervisor* supervisor_ = nullptr;
  std::unique_ptr<SupervisedLine> supervised_;
  ReplyState reply_state_ = ReplyNone;
  QByteArray receive_buffer_;
  quint64 request_id_ = 0;
  const std::atomic<bool>* stop_flag_ = nullptr;
};

}  // namespace pq

/*
 * Picks the transport each request runs over and keeps what is needed to rebuild the serial side.
 * That side is made anew from the stored resolver, idle time and peer whenever one of them is set,
 * while the TCP transport lives as long as the object. transport() chooses between the two at each
 * call and, under a supervisor, wraps the choice so that a lost network connection can be brought
 * back. Traffic leaves through record(), which stamps it first.
 */
#include "link/link_core.h"

#include "link/inproc_transport.h"

namespace pq {

namespace {
// How long a try to bring the network connection back may take.
constexpr int kReconnectWaitMs = 3000;
}  // namespace

LinkCore::LinkCore(QObject* parent)
    : QObject(parent),
      serial_(std::make_unique<SerialTransport>(nullptr)),
      tcp_(new TcpTransport(this)) {
  // A connection closed while nothing was asked of it is gone all the same.
  connect(tcp_, &TcpTransport::closed, this, [this] {
    if (supervisor_ && network_mode_) supervisor_->line_gone();
  });
}

LinkCore::~LinkCore() = default;

void LinkCore::set_settings(const LinkSettings& settings) {
  // Compared before the copy below overwrites the old values; a call with the same port and baud
  // leaves an open port alone.
  if (settings.port != settings_.port || settings.baud != settings_.baud) serial_->release();
  settings_ = settings;
}

void LinkCore::set_port_resolver(SerialTransport::PortResolver resolver) {
  resolver_ = std::move(resolver);
  rebuild_line();
}

void LinkCore::set_idle_close_ms(int ms) {
  idle_close_ms_ = ms;
  rebuild_line();
}

void LinkCore::attach_peer(std::shared_ptr<FramePeer> peer) {
  peer_ = std::move(peer);
  rebuild_line();
}

void LinkCore::rebuild_line() {
  if (peer_)
    serial_ = std::make_unique<InProcessTransport>(peer_);
  else {
    auto serial = std::make_unique<SerialTransport>(resolver_, idle_close_ms_);
    // Looks on_port_denied up when it fires, so a handler set or cleared later takes effect
    // without a rebuild.
    serial->on_access_denied = [this](const QString& device) {
      if (on_port_denied) on_port_denied(device);
    };
    serial_ = std::move(serial);
  }
}

void LinkCore::set_supervisor(LineSupervisor* supervisor) {
  supervisor_ = supervisor;
  supervised_ = supervisor ? std::make_unique<SupervisedLine>(*supervisor) : nullptr;
}

Transport& LinkCore::transport() {
  Transport& line = network_mode_ ? static_cast<Transport&>(*tcp_) : *serial_;
  // A connection the user let go is not brought back: requests fail as they would unsupervised.
  if (!supervised_ || (network_mode_ && !tcp_->has_peer())) return line;
  // Stays empty in serial mode: only the network line is handed a reconnect.
  SupervisedLine::Reopen reopen;
  if (network_mode_)
    reopen = [this](QString* error) {
      return tcp_->reconnect(kReconnectWaitMs, stop_flag_, error);
    };
  supervised_->wrap(line, std::move(reopen));
  return *supervised_;
}

void LinkCore::record(TrafficDirection direction, const QByteArray& bytes) {
  TrafficEvent event;
  event.direction = direction;
  event.bytes = bytes;
  record(std::move(event));
}

void LinkCore::record(TrafficEvent event) {
  if (!on_traffic) return;
  if (event.bytes.isEmpty() && event.direction != TrafficDirection::Received) return;
  event.time = QDateTime::currentDateTime();
  // Replaces any id the caller filled in by the one begin_request() gave out last.
  event.request_id = request_id_;
  on_traffic(event);
}

}  // namespace pq

#include "link/link_core.h"

#include "link/inproc_transport.h"

namespace pq {

LinkCore::LinkCore(QObject* parent)
    : QObject(parent),
      serial_(std::make_unique<SerialTransport>(nullptr)),
      tcp_(new TcpTransport(this)) {}

LinkCore::~LinkCore() = default;

void LinkCore::set_settings(const LinkSettings& settings) {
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
    serial->on_access_denied = [this](const QString& device) {
      if (on_port_denied) on_port_denied(device);
    };
    serial_ = std::move(serial);
  }
}

Transport& LinkCore::transport() {
  if (network_mode_) return *tcp_;
  return *serial_;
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
  event.request_id = request_id_;
  on_traffic(event);
}

}  // namespace pq

#include "link/link_core.h"

#include "link/inproc_transport.h"

namespace pq {

LinkCore::LinkCore(QObject* parent)
    : QObject(parent),
      serial_(std::make_unique<SerialTransport>(nullptr)),
      tcp_(new TcpTransport(this)) {}

LinkCore::~LinkCore() = default;

void LinkCore::set_port_resolver(SerialTransport::PortResolver resolver) {
  serial_ = std::make_unique<SerialTransport>(std::move(resolver));
}

void LinkCore::attach_peer(std::shared_ptr<FramePeer> peer) {
  serial_ = std::make_unique<InProcessTransport>(std::move(peer));
}

Transport& LinkCore::transport() {
  if (network_mode_) return *tcp_;
  return *serial_;
}

void LinkCore::record(TrafficDirection direction, const QByteArray& bytes) {
  if (!on_traffic || bytes.isEmpty()) return;
  on_traffic(TrafficEvent{QDateTime::currentDateTime(), direction, bytes, request_id_});
}

}  // namespace pq

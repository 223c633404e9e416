// One row per frame on the line, read from the traffic event alone: who was
// asked what, what came back, and the verdict of that attempt. Shared by the
// traffic window, its export and any later view of the traffic.
#pragma once

#include <QDateTime>
#include <QString>

#include "link/link_core.h"

namespace pq {

struct TrafficRow {
  QDateTime time;
  TrafficDirection direction = TrafficDirection::Sent;
  quint64 request_id = 0;
  int attempt = 0;
  Framing framing = Framing::Rtu;
  // A Modbus TCP frame's header (-1: not one, or too short to say); the
  // address below is its unit id.
  int transaction = -1;
  int protocol = -1;
  int mbap_length = -1;
  int address = -1;   // -1: the frame is too short to say
  int function = -1;  // as on the line (bit 7 set for an exception)
  // A request: the first register and the register count (a write's too).
  int first_register = -1;
  int register_count = -1;
  // A read's reply: its byte-count byte.
  int byte_count = -1;
  // The values as the request asked for them (kind 2, 3, 4 registers; a
  // write's value), separated by spaces; empty when there are none to show.
  QString values;
  QString hex;         // "01 03 00 00 00 02 C4 0B"
  bool reply = false;  // Received: the verdict and round trip below apply
  AttemptRecord verdict;
  double round_trip_ms = -1;
  // A reply that was refused: not the answer to its request, or an
  // exception. A time-out, a stop or a frame not sent is no reply at all.
  bool refused() const;
};

TrafficRow decode_traffic(const TrafficEvent& event);

// "tid 7 unit 1" for a Modbus TCP row; empty for an RTU one.
QString mbap_header_text(const TrafficRow& row);

// "wrong address", "exception 4: server device failure", as pqlink names them.
QString verdict_text(const AttemptRecord& verdict);

}  // namespace pq

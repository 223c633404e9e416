/*
 * Turns a recorded frame into a display row. decode_traffic() keeps the whole frame as hex, strips
 * a Modbus TCP header so that both framings share the same offsets, then branches on direction to
 * fill registers and values. Fields the bytes are too short for keep their defaults. The text
 * functions at the end work from the finished row or a verdict alone.
 */
#include "link/traffic_decode.h"

#include "link/codec.h"
#include "link/mbap.h"

namespace pq {

namespace {

constexpr int kRead = 3;
constexpr int kWrite = 16;
constexpr int kExceptionBit = 0x80;

// The cast keeps bytes from 0x80 up from turning negative where char is signed. Neither helper
// checks the length; callers do. In u16, 0x01 0x2C reads as 256 + 44 = 300.
int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }
int u16(const QByteArray& b, int at) { return (u8(b, at) << 8) | u8(b, at + 1); }

QString number_text(double value, int kind) {
  // Seven significant digits hide the noise of widening a float32: 230.1 becomes about 230.100006
  // as a double and still prints as 230.1. Other kinds drop any fraction.
  if (kind == static_cast<int>(ValueKind::Float32)) return QString::number(value, 'g', 7);
  return QString::number(static_cast<qlonglong>(value));
}

QString joined(const std::vector<double>& values, int kind) {
  QString text;
  for (double v : values) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += number_text(v, kind);
  }
  return text;
}

// The value a write carries: an int32 for kind 1, else a float32.
QString write_value(const QByteArray& frame, int kind) {
  // Seven bytes come before the data (address, function, two of register, two of count, one byte
  // count) and one 32-bit value takes four: 7 + 4 = 11.
  if (frame.size() < 11) return {};
  if (kind == static_cast<int>(ValueKind::Bytes))
    return QString::number(bytes_to_long(frame, 0, 7));
  return QString::number(bytes_to_float(frame, 0, 7), 'g', 7);
}

void decode_request(const QByteArray& frame, int kind, TrafficRow& row) {
  if (frame.size() < 6) return;
  row.first_register = u16(frame, 2);
  row.register_count = u16(frame, 4);
  if (row.function == kWrite && kind > 0) row.values = write_value(frame, kind);
}

// `bytes` and `request` address first: a Modbus TCP frame without its header.
void decode_reply(const TrafficEvent& event, const QByteArray& bytes, const QByteArray& request,
                  TrafficRow& row) {
  if (row.function < 0) return;
  if (row.function & kExceptionBit) return;  // the verdict names the exception
  if (row.function == kWrite) {
    // A write's reply echoes the first register and count at the same offsets as in the request.
    if (bytes.size() >= 6) {
      row.first_register = u16(bytes, 2);
      row.register_count = u16(bytes, 4);
    }
    return;
  }
  if (bytes.size() >= 3) row.byte_count = u8(bytes, 2);
  // Values only from the answer itself: a refused frame's bytes are the hex.
  if (row.function != kRead || event.verdict.verdict != AttemptVerdict::Good) return;
  if (event.kind < 1 || event.kind > 4 || request.size() < 6) return;
  // Taken from the request: the reply's single byte-count byte cannot express the 256 bytes of 128
  // registers.
  const int count = u16(request, 4);
  row.values = joined(decode_values(bytes, static_cast<ValueKind>(event.kind), count), event.kind);
}

}  // namespace

bool TrafficRow::refused() const {
  if (!reply) return false;
  switch (verdict.verdict) {
    case AttemptVerdict::Good:
    case AttemptVerdict::TimeOut:
    case AttemptVerdict::Stopped:
    case AttemptVerdict::NotSent:
      return false;
    // An exception reply lands here, as would a verdict added later without a case of its own.
    default:
      return true;
  }
}

TrafficRow decode_traffic(const TrafficEvent& event) {
  TrafficRow row;
  row.time = event.time;
  row.direction = event.direction;
  row.request_id = event.request_id;
  row.attempt = event.attempt;
  row.hex = QString::fromLatin1(to_hex(event.bytes));
  row.framing = event.framing;
  // A Modbus TCP frame reads as the RTU frame it carries, after its header.
  QByteArray bytes = event.bytes;
  QByteArray request = event.request;
  if (event.framing == Framing::Mbap) {
    if (const auto h = mbap_header(bytes)) {
      row.transaction = h->transaction;
      row.protocol = h->protocol;
      row.mbap_length = h->length;
    }
    // Drops transaction, protocol and length, two bytes each; the unit byte then stands where RTU
    // has the address. A frame of six bytes or fewer becomes empty, and the size checks below skip
    // it.
    bytes = bytes.mid(6);
    request = request.mid(6);
  }
  if (bytes.size() >= 1) row.address = u8(bytes, 0);
  if (bytes.size() >= 2) row.function = u8(bytes, 1);
  switch (event.direction) {
    case TrafficDirection::Sent:
      decode_request(bytes, event.kind, row);
      break;
    case TrafficDirection::Received:
      row.reply = true;
      row.verdict = event.verdict;
      if (event.round_trip_us >= 0) row.round_trip_ms = double(event.round_trip_us) / 1000.0;
      decode_reply(event, bytes, request, row);
      break;
    case TrafficDirection::Discarded:
      break;
  }
  return row;
}

QString mbap_header_text(const TrafficRow& row) {
  if (row.framing != Framing::Mbap || row.transaction < 0) return {};
  QString text = QStringLiteral("tid %1").arg(row.transaction);
  // Modbus uses protocol 0, so only another number is shown: transaction 7, length 6, unit 1 gives
  // "tid 7 len 6 unit 1".
  if (row.protocol != 0) text += QStringLiteral(" proto %1").arg(row.protocol);
  text += QStringLiteral(" len %1").arg(row.mbap_length);
  if (row.address >= 0) text += QStringLiteral(" unit %1").arg(row.address);
  return text;
}

QString verdict_text(const AttemptRecord& verdict) {
  if (verdict.verdict == AttemptVerdict::Exception)
    return attempt_text(verdict) + QStringLiteral(": ") +
           QString::fromLatin1(exception_name(verdict.exception_code));
  return attempt_text(verdict);
}

}  // namespace pq

/*
 * Turns RTU frames into MBAP frames and back by swapping the six bytes in front for the two CRC
 * bytes behind; the address byte and PDU pass through unchanged.
 */
#include "link/mbap.h"

#include "link/codec.h"

namespace pq {

namespace {

// Without the cast, bytes from 0x80 up would come out negative where char is signed.
int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }
int u16(const QByteArray& b, int at) { return (u8(b, at) << 8) | u8(b, at + 1); }

constexpr int kLateWindow = 255;

}  // namespace

std::optional<MbapHeader> mbap_header(const QByteArray& bytes) {
  if (bytes.size() < kMbapHeaderLength) return std::nullopt;
  MbapHeader h;
  h.transaction = u16(bytes, 0);
  h.protocol = u16(bytes, 2);
  h.length = u16(bytes, 4);
  h.unit = u8(bytes, 6);
  return h;
}

QByteArray mbap_from_rtu(const QByteArray& rtu_frame, std::uint16_t transaction) {
  if (rtu_frame.size() < 4) return {};
  // The CRC is left out: an 8-byte read request gives length 6 and a 12-byte MBAP frame.
  const int length = static_cast<int>(rtu_frame.size()) - 2;  // unit id and PDU
  QByteArray frame;
  frame.reserve(6 + length);
  frame.append(static_cast<char>(transaction >> 8));
  frame.append(static_cast<char>(transaction & 0xFF));
  frame.append(char(0));
  frame.append(char(0));
  frame.append(static_cast<char>(length >> 8));
  frame.append(static_cast<char>(length & 0xFF));
  frame.append(rtu_frame.constData(), length);
  return frame;
}

QByteArray rtu_from_mbap(const QByteArray& mbap_frame) {
  if (mbap_frame.size() < kMbapHeaderLength) return {};
  QByteArray frame = mbap_frame.mid(6);
  append_crc(frame);
  return frame;
}

bool is_earlier_transaction(int earlier, int current) {
  // The mask carries the distance across the 16-bit wrap: earlier 65535 and current 2 give 3.
  // Equal ids give 0 and are not earlier.
  const int behind = (current - earlier) & 0xFFFF;
  return behind >= 1 && behind <= kLateWindow;
}

}  // namespace pq

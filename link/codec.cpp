/*
 * Builds read and write requests and takes replies apart. The builders check arguments, lay out
 * register numbers and data high byte first and close the frame through append_crc, whose
 * low-first order reply_passes_crc expects in turn. Decoding does not look at the CRC, so that
 * test belongs before decode_values: bytes missing from a short reply come out as 0, which looks
 * like a real reading. No state is kept between calls.
 */
#include "link/codec.h"

#include <bit>
#include <cmath>
#include <limits>

namespace pq {

// Works through the byte lowest bit first, as the reflected polynomial needs: the bit about to
// leave the CRC, xored with the data bit, decides whether the polynomial is folded in. It must be
// tested before the shift discards it.
std::uint16_t crc_byte(std::uint8_t byte, std::uint16_t polynomial, std::uint16_t crc) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool low_set = ((byte ^ crc) & 1) != 0;
    crc = static_cast<std::uint16_t>(crc >> 1);
    if (low_set) crc ^= polynomial;
    byte = static_cast<std::uint8_t>(byte >> 1);
  }
  return crc;
}

std::uint16_t frame_crc(const char* data, int length) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < length; ++i)
    crc = crc_byte(static_cast<std::uint8_t>(data[i]), kCrcPolynomial, crc);
  return crc;
}

std::uint16_t frame_crc(const QByteArray& bytes) {
  return frame_crc(bytes.constData(), bytes.size());
}

void append_crc(QByteArray& frame) {
  const std::uint16_t crc = frame_crc(frame);
  frame.append(static_cast<char>(crc & 0xFF));
  frame.append(static_cast<char>(crc >> 8));
}

namespace {

bool fits_byte(int value) { return value >= 0 && value <= 255; }

QByteArray read_frame(int address, int first_register, int count_high, int count_low) {
  QByteArray frame;
  frame.reserve(8);
  frame.append(static_cast<char>(address));
  frame.append(char(0x03));
  frame.append(static_cast<char>((first_register >> 8) & 0xFF));
  frame.append(static_cast<char>(first_register & 0xFF));
  frame.append(static_cast<char>(count_high));
  frame.append(static_cast<char>(count_low));
  append_crc(frame);
  return frame;
}

}  // namespace

QByteArray build_read_frame(int address, int first_register, int register_count) {
  // An empty frame is the only sign of a refused argument, so callers have to test for it before
  // sending.
  if (!fits_byte(address) || register_count < 1 || register_count > 255) return {};
  return read_frame(address, first_register, 0, register_count);
}

QByteArray build_block_read_frame(int address, int first_register, int register_count) {
  if (!fits_byte(address) || register_count < 1 || register_count > 0xFFFF) return {};
  // The count is split in two: 1680 is 0x0690 and goes out as 06 90.
  return read_frame(address, first_register, (register_count >> 8) & 0xFF, register_count & 0xFF);
}

QByteArray build_write_frame(int address, int kind, int register_high, int register_low,
                             double value) {
  if (!fits_byte(address) || !fits_byte(register_high) || !fits_byte(register_low)) return {};
  QByteArray frame;
  frame.reserve(13);
  frame.append(static_cast<char>(address));
  frame.append(char(0x10));
  frame.append(static_cast<char>(register_high));
  frame.append(static_cast<char>(register_low));
  frame.append(char(0x00));
  frame.append(char(0x02));
  frame.append(char(0x04));
  frame.append(kind == 1 ? long_to_bytes(round_half_even_to_int32(value))
                         : float_to_bytes(static_cast<float>(value)));
  append_crc(frame);
  return frame;
}

bool reply_passes_crc(const QByteArray& reply, int length) {
  // Below 3 there would be no body byte left in front of the two CRC bytes.
  if (length < 3 || reply.size() < length) return false;
  const std::uint16_t crc = frame_crc(reply.constData(), length - 2);
  // Without the cast a byte of 0x80 or more would be negative where char is signed, and never
  // match.
  return static_cast<std::uint8_t>(reply[length - 2]) == (crc & 0xFF) &&
         static_cast<std::uint8_t>(reply[length - 1]) == (crc >> 8);
}

namespace {

std::uint32_t big_endian_u32(const QByteArray& b, int at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) |
         (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

bool has_bytes(const QByteArray& b, int at, int count) {
  return at >= 0 && count >= 0 && static_cast<qsizetype>(at) + count <= b.size();
}

}  // namespace

std::int16_t bytes_to_int(const QByteArray& buffer, int index, int base) {
  // With base 3, index 1 reads bytes 5 and 6.
  const int at = base + 2 * index;
  if (!has_bytes(buffer, at, 2)) return 0;
  const auto raw =
      static_cast<std::uint16_t>((std::uint8_t(buffer[at]) << 8) | std::uint8_t(buffer[at + 1]));
  return static_cast<std::int16_t>(raw);
}

std::int32_t bytes_to_long(const QByteArray& buffer, int index, int base) {
  const int at = base + 4 * index;
  if (!has_bytes(buffer, at, 4)) return 0;
  return static_cast<std::int32_t>(big_endian_u32(buffer, at));
}

float bytes_to_float(const QByteArray& buffer, int index, int base) {
  const int at = base + 4 * index;
  if (!has_bytes(buffer, at, 4)) return 0.0f;
  // Reinterprets the bits rather than converting the number: 3F 80 00 00 becomes 1.0.
  return std::bit_cast<float>(big_endian_u32(buffer, at));
}

namespace {
QByteArray u32_to_bytes(std::uint32_t v) {
  QByteArray out(4, '\0');
  out[0] = static_cast<char>(v >> 24);
  out[1] = static_cast<char>(v >> 16);
  out[2] = static_cast<char>(v >> 8);
  out[3] = static_cast<char>(v);
  return out;
}
}  // namespace

QByteArray long_to_bytes(std::int32_t value) {
  return u32_to_bytes(static_cast<std::uint32_t>(value));
}

QByteArray float_to_bytes(float value) { return u32_to_bytes(std::bit_cast<std::uint32_t>(value)); }

std::int32_t round_half_even_to_int32(double value) {
  // NaN needs its own test: it fails both range comparisons below and would reach the cast, which
  // is undefined for it.
  if (std::isnan(value)) return 0;
  // 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(value);  // default rounding mode: half to even
  // The limits are tested before the cast because converting an out-of-range double is undefined.
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// The number of values follows from kind and register_count, not from the reply's length.
std::vector<double> decode_values(const QByteArray& reply, ValueKind kind, int register_count) {
  std::vector<double> values;
  switch (kind) {
    case ValueKind::Bytes:
      values.reserve(register_count);
      for (int k = 0; k < register_count; ++k)
        values.push_back(has_bytes(reply, 3 + k, 1) ? double(std::uint8_t(reply[3 + k])) : 0.0);
      break;
    case ValueKind::Int16:
      values.reserve(register_count);
      for (int k = 0; k < register_count; ++k) values.push_back(bytes_to_int(reply, k));
      break;
    case ValueKind::Int32:
      // A 32-bit value takes two registers, so an odd last one is dropped: 5 registers give 2
      // values.
      for (int k = 0; k < register_count / 2; ++k) values.push_back(bytes_to_long(reply, k));
      break;
    case ValueKind::Float32:
      for (int k = 0; k < register_count / 2; ++k) values.push_back(bytes_to_float(reply, k));
      break;
  }
  return values;
}

QByteArray to_hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

}  // namespace pq

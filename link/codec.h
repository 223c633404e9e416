// Modbus RTU frames and value decoding, as the instrument speaks them:
// function 3 reads, function 16 writes of one 32-bit value, CRC-16 low byte
// first, register data big-endian.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace pq {

// What a register read returns.
enum class ValueKind : int { Bytes = 1, Int16 = 2, Int32 = 3, Float32 = 4 };

constexpr std::uint16_t kCrcPolynomial = 40961;  // 0xA001, reflected 0x8005
constexpr int kWriteReplyLength = 8;             // the instrument answers a write with 8 bytes
constexpr int kExceptionReplyLength = 5;

// One CRC step over one byte.
std::uint16_t crc_byte(std::uint8_t byte, std::uint16_t polynomial, std::uint16_t crc);
// CRC of a whole frame body (start 0xFFFF, no final inversion).
std::uint16_t frame_crc(const char* data, int length);
std::uint16_t frame_crc(const QByteArray& bytes);
// Appends the CRC low byte first.
void append_crc(QByteArray& frame);

// The 8-byte read request. Empty when the address does not fit a byte.
QByteArray build_read_frame(int address, int first_register, int register_count);
// The 8-byte block read with a two-byte register count (the records window
// asks for up to 1680 registers at once).
QByteArray build_block_read_frame(int address, int first_register, int register_count);
// The 13-byte write of one 32-bit value to two registers. Kind 1 rounds the
// value half to even to an int32 (exact over the whole int32 range); any
// other kind sends it as a float32.
QByteArray build_write_frame(int address, int kind, int register_high, int register_low,
                             double value);

// CRC test of the first `length` bytes of a reply: the CRC over bytes
// 0..length-3 against bytes length-2 (low) and length-1 (high). False when
// fewer than `length` bytes (or fewer than 3) are there.
bool reply_passes_crc(const QByteArray& reply, int length);
inline bool reply_passes_crc(const QByteArray& reply) {
  return reply_passes_crc(reply, reply.size());
}

// Value helpers over a reply whose data start at byte `base` (3 in every read
// reply). A value whose bytes are not all present decodes as 0.
std::int16_t bytes_to_int(const QByteArray& buffer, int index, int base = 3);
std::int32_t bytes_to_long(const QByteArray& buffer, int index, int base = 3);
float bytes_to_float(const QByteArray& buffer, int index, int base = 3);
QByteArray long_to_bytes(std::int32_t value);
QByteArray float_to_bytes(float value);

// Round half to even to an int32, saturating outside its range.
std::int32_t round_half_even_to_int32(double value);

// Decodes a good read reply by kind: count bytes, count int16, count/2 int32 or
// count/2 floats. Every value is exact in a double.
std::vector<double> decode_values(const QByteArray& reply, ValueKind kind, int register_count);

// Hex text "01 03 00 00" for traces.
QByteArray to_hex(const QByteArray& bytes);

}  // namespace pq

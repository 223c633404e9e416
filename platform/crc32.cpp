/*
 * Turns bytes into a CRC through four tables built at compile time: whole 32-bit words use all
 * four at once, the last one to three bytes only the first.
 */
#include "platform/crc32.h"

#include <array>

namespace pq {

namespace {

// Slicing by 4: four tables let the loop take a 32-bit word per step.
using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr Tables make_tables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // t[s][i] is the effect of byte i followed by s zero bytes, so t[0] must be complete before the
  // others are derived.
  for (std::uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 4; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
  return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Takes back the final inversion of a previous result, so that blocks chain; with size 0 the
  // value returns unchanged.
  crc = ~crc;
  while (size >= 4) {
    // Assembled byte by byte, so neither the host's byte order nor the alignment of data matters.
    crc ^= std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
    crc = kTables[3][crc & 0xff] ^ kTables[2][(crc >> 8) & 0xff] ^ kTables[1][(crc >> 16) & 0xff] ^
          kTables[0][crc >> 24];
    p += 4;
    size -= 4;
  }
  while (size--) crc = kTables[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
  return ~crc;
}

}  // namespace pq

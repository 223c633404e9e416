// CRC-32 (IEEE 802.3, the zip/PNG polynomial), for file checksums.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pq {

// crc32("123456789") == 0xCBF43926. Pass a previous result as `crc` to
// continue over a further block.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace pq

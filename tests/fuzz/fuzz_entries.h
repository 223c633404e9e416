// Entry points that feed bytes from outside to the parsers: a reply from the
// line, a .vts file, a record page, a pqlink params file, a measurement
// journal. The libFuzzer programs and the replay test call the same
// functions; an entry aborts when a parser breaks one of its promises
// (crashes, reads out of bounds and hangs are the sanitizers' and the
// fuzzer's to catch).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pq::fuzz {

// The first bytes pick a request (a read, a block read, a write, or any
// 8 bytes), the rest is what the line brings back, judged as it arrives.
void reply(const std::uint8_t* data, std::size_t size);
// Bit 0 of the first byte: 0 the rest is a payload wrapped in a valid
// header (so the sections are reached past the checksums), 1 the rest is
// the whole file.
void vts(const std::uint8_t* data, std::size_t size);
// The first byte picks the layout, the second the records expected, the
// third the list row of the first; the fourth is spare; the rest
// is the block read's reply. Also the page header from the same bytes.
void records(const std::uint8_t* data, std::size_t size);
// The whole input is a params file.
void params(const std::uint8_t* data, std::size_t size);
// Bit 0 of the first byte: 0 the rest is a measurement journal file, opened,
// listed, read, exported and checked as pqlink does; 1 the rest is a
// capture's payload, read as an acquisition and as a parameter read.
void journal(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  void (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr Target kTargets[] = {
    {"reply", reply}, {"vts", vts}, {"records", records}, {"params", params}, {"journal", journal}};

}  // namespace pq::fuzz

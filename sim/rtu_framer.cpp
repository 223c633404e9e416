#include "sim/rtu_framer.h"

#include "link/codec.h"

namespace pq::sim {

int request_length(const QByteArray& buffer, int at) {
  const int available = static_cast<int>(buffer.size()) - at;
  if (available < 2) return 0;
  const int function = static_cast<std::uint8_t>(buffer[at + 1]);
  switch (function) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      return 8;
    case 7:
    case 11:
    case 12:
    case 17:
      return 4;
    case 15:
    case 16:  // address, function, start, count, byte count, data, CRC
      return available < 7 ? 0 : 9 + static_cast<std::uint8_t>(buffer[at + 6]);
    case 22:
      return 10;
    case 23:
      return available < 11 ? 0 : 13 + static_cast<std::uint8_t>(buffer[at + 10]);
    default:
      return -1;
  }
}

namespace {

bool crc_ok(const QByteArray& buffer, int at, int length) {
  const std::uint16_t crc = frame_crc(buffer.constData() + at, length - 2);
  return static_cast<std::uint8_t>(buffer[at + length - 2]) == (crc & 0xFF) &&
         static_cast<std::uint8_t>(buffer[at + length - 1]) == (crc >> 8);
}

constexpr int kLongestFrame = 256;

// What the bytes from `at` are: a whole frame of `length`, not yet complete, or noise.
enum class Candidate { Frame, Incomplete, Noise };

Candidate classify(const QByteArray& buffer, int at, int* length) {
  const int available = static_cast<int>(buffer.size()) - at;
  const int expected = request_length(buffer, at);
  if (expected == 0) return Candidate::Incomplete;
  if (expected > 0) {
    if (available < expected) return Candidate::Incomplete;
    *length = expected;
    return crc_ok(buffer, at, expected) ? Candidate::Frame : Candidate::Noise;
  }
  // A function of unknown layout: a frame only if it runs to the end of what
  // has arrived and its CRC matches there.
  if (available > kLongestFrame) return Candidate::Noise;
  if (available >= 4 && crc_ok(buffer, at, available)) {
    *length = available;
    return Candidate::Frame;
  }
  return Candidate::Incomplete;
}

}  // namespace

std::vector<QByteArray> RtuFramer::feed(const QByteArray& bytes, Clock::time_point now) {
  if (!pending_.isEmpty() && now - last_byte_ > frame_gap_) {
    discarded_ += pending_.size();  // a silence ended an incomplete frame
    pending_.clear();
  }
  if (!bytes.isEmpty()) last_byte_ = now;
  pending_.append(bytes);

  std::vector<QByteArray> frames;
  for (;;) {
    // Find the earliest offset where a complete frame stands. Noise before it
    // is dropped; an incomplete candidate before it is noise too, because a
    // good frame follows it.
    int found_at = -1, found_length = 0, first_incomplete = -1;
    for (int at = 0; at < pending_.size(); ++at) {
      int length = 0;
      const Candidate c = classify(pending_, at, &length);
      if (c == Candidate::Frame) {
        found_at = at;
        found_length = length;
        break;
      }
      if (c == Candidate::Incomplete && first_incomplete < 0) first_incomplete = at;
    }
    if (found_at < 0) {
      const int drop = first_incomplete < 0 ? static_cast<int>(pending_.size()) : first_incomplete;
      discarded_ += drop;
      pending_.remove(0, drop);
      return frames;
    }
    discarded_ += found_at;
    frames.push_back(pending_.mid(found_at, found_length));
    pending_.remove(0, found_at + found_length);
  }
}

}  // namespace pq::sim

// Raw converter counts to physical waveform values.
#pragma once

#include <array>
#include <cstdint>

namespace pq::harmonics {

struct WaveformConstants {
  std::array<double, 2> coefficient{};       // physical units per count: voltage, current
  std::array<std::int32_t, 2> zero_point{};  // count of 0 V / 0 A
  bool coefficient_failed = false;
  bool zero_point_failed = false;

  // Both constants were read: samples are converted, otherwise shown as counts.
  bool usable() const { return !coefficient_failed && !zero_point_failed; }
};

// coefficient x (count - zero point) for the sample's channel, or the count
// itself when either constant could not be read. The difference is formed as
// an integer and multiplied in double precision.
double convert_sample(const WaveformConstants& constants, int channel, std::int32_t count);

}  // namespace pq::harmonics

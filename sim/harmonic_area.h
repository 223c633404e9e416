// The harmonic area of the register map, registers 354 to 2613: summary,
// harmonic tables, waveform constants and raw converter samples. One snapshot
// is taken when page 0 is locked and stays still while the master reads it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "sim/harmonics.h"
#include "sim/load_profile.h"

namespace pq::sim {

constexpr int kHarmonicAreaFirst = 354;
constexpr int kHarmonicAreaLast = 2613;
constexpr int kSummaryFirst = 354;
constexpr int kVoltageTableFirst = 370;
constexpr int kCurrentTableFirst = 470;
constexpr int kCoefficientFirst = 608;
constexpr int kZeroPointFirst = 612;
constexpr int kVoltageSamplesFirst = 614;
constexpr int kCurrentSamplesFirst = 1614;

struct HarmonicArea {
  // [0] THDu %, [1] fundamental U, [2] U rms, [3] U crest factor,
  // [4] THDi %, [5] fundamental I, [6] I rms, [7] I crest factor.
  std::array<float, 8> summary{};
  HarmonicProfile profile;
  std::array<float, 2> coefficient{};        // physical units per count: voltage, current
  std::array<std::int16_t, 2> zero_point{};  // count of 0 V and 0 A
  std::array<std::array<std::int16_t, kWaveformSamples>, 2> samples{};
  // Extremes of the physical waveforms and of their product (instantaneous power).
  double voltage_max = 0, voltage_min = 0, current_max = 0, current_min = 0;
  double power_max = 0, power_min = 0;

  // Registers 354..2613 as 16-bit words (unused 570..607 read 0).
  std::vector<std::uint16_t> words() const;
  // The physical sample value the master computes: coefficient x (count - zero point).
  double physical(int channel, int n) const;
};

HarmonicArea make_harmonic_area(std::mt19937& rng, const LoadState& load);

}  // namespace pq::sim

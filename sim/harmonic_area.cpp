/*
 * Builds one snapshot of the harmonic area and encodes it as register words. A random spectrum is
 * scaled to the load's total rms and synthesized into two waveforms; raw counts, extremes and
 * crest factors all come from those waveforms, so tables, samples and summary agree with each
 * other. The snapshot keeps typed values, which words() turns into registers and physical() turns
 * back from counts into volts or amperes.
 */
#include "sim/harmonic_area.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pq::sim {

namespace {

constexpr float kVoltageCoefficient = 0.2f;    // V per count
constexpr float kCurrentCoefficient = 0.005f;  // A per count
constexpr int kConverterMid = 2048;            // 12-bit converter, 0 at mid scale

// Stores a float as two registers, high word first: 1.0 is 0x3F800000 and becomes 0x3F80, 0x0000.
// `reg` is the absolute register number, and reg + 1 must also lie inside the area.
void put_float(std::vector<std::uint16_t>& words, int reg, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  words[reg - kHarmonicAreaFirst] = static_cast<std::uint16_t>(bits >> 16);
  words[reg - kHarmonicAreaFirst + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

}  // namespace

HarmonicArea make_harmonic_area(std::mt19937& rng, const LoadState& load) {
  HarmonicArea area;
  area.profile = make_harmonic_profile(rng, load.angle_deg);
  const auto& p = area.profile;
  // The load gives the total rms, harmonics included, so the fundamental must be smaller: with a
  // ratio of 1.02, 230 V total leaves about 225.5 V.
  const double u1 = load.voltage / rms_over_fundamental(p.voltage_percent);
  const double i1 = load.current / rms_over_fundamental(p.current_percent);

  // Zero points land between 2042 and 2054, so a reader has to subtract the reported one instead
  // of assuming mid scale.
  std::uniform_int_distribution<int> offset(-6, 6);
  area.coefficient = {kVoltageCoefficient, kCurrentCoefficient};
  area.zero_point = {static_cast<std::int16_t>(kConverterMid + offset(rng)),
                     static_cast<std::int16_t>(kConverterMid + offset(rng))};

  const std::vector<double> v =
      synthesize(p.voltage_percent, p.voltage_phase, u1, kWaveformSamples);
  const std::vector<double> i =
      synthesize(p.current_percent, p.current_phase, i1, kWaveformSamples);
  for (int n = 0; n < kWaveformSamples; ++n) {
    for (int c = 0; c < 2; ++c) {
      const double value = c == 0 ? v[n] : i[n];
      // With a zero point of 2050, 311 V is 1555 counts above it and gives 3605. The clamp keeps
      // the cast below within 16 bits.
      const long count = area.zero_point[c] + std::lround(value / double(area.coefficient[c]));
      area.samples[c][n] = static_cast<std::int16_t>(std::clamp(count, -32768L, 32767L));
    }
  }
  area.voltage_max = *std::max_element(v.begin(), v.end());
  area.voltage_min = *std::min_element(v.begin(), v.end());
  area.current_max = *std::max_element(i.begin(), i.end());
  area.current_min = *std::min_element(i.begin(), i.end());
  // Sample 0 seeds both extremes, so the loop starts at 1.
  area.power_max = area.power_min = v[0] * i[0];
  for (int n = 1; n < kWaveformSamples; ++n) {
    area.power_max = std::max(area.power_max, v[n] * i[n]);
    area.power_min = std::min(area.power_min, v[n] * i[n]);
  }

  // The larger swing of either sign counts: a maximum of 310 and a minimum of -325 give a peak of
  // 325.
  const double u_peak = std::max(area.voltage_max, -area.voltage_min);
  const double i_peak = std::max(area.current_max, -area.current_min);
  area.summary = {float(thd_percent(p.voltage_percent)),
                  float(u1),
                  float(load.voltage),
                  float(u_peak / load.voltage),
                  float(thd_percent(p.current_percent)),
                  float(i1),
                  float(load.current),
                  float(i_peak / load.current)};
  return area;
}

std::vector<std::uint16_t> HarmonicArea::words() const {
  // 2613 - 354 + 1 = 2260 words, zeroed first so that registers nothing writes read 0.
  std::vector<std::uint16_t> words(kHarmonicAreaLast - kHarmonicAreaFirst + 1, 0);
  for (int k = 0; k < 8; ++k) put_float(words, kSummaryFirst + 2 * k, summary[k]);
  for (int k = 0; k < kHarmonicOrders; ++k) {
    put_float(words, kVoltageTableFirst + 2 * k, profile.voltage_percent[k]);
    put_float(words, kCurrentTableFirst + 2 * k, profile.current_percent[k]);
  }
  put_float(words, kCoefficientFirst, coefficient[0]);
  put_float(words, kCoefficientFirst + 2, coefficient[1]);
  words[kZeroPointFirst - kHarmonicAreaFirst] = static_cast<std::uint16_t>(zero_point[0]);
  words[kZeroPointFirst + 1 - kHarmonicAreaFirst] = static_cast<std::uint16_t>(zero_point[1]);
  // The layout has room for 1000 samples per channel (614 to 1613, then 1614 to 2613);
  // kWaveformSamples must not exceed that.
  for (int n = 0; n < kWaveformSamples; ++n) {
    words[kVoltageSamplesFirst + n - kHarmonicAreaFirst] =
        static_cast<std::uint16_t>(samples[0][n]);
    words[kCurrentSamplesFirst + n - kHarmonicAreaFirst] =
        static_cast<std::uint16_t>(samples[1][n]);
  }
  return words;
}

double HarmonicArea::physical(int channel, int n) const {
  // Subtracting as int keeps the sign: (3605 - 2050) x 0.2 is 311 V.
  return double(coefficient[channel]) * (int(samples[channel][n]) - int(zero_point[channel]));
}

}  // namespace pq::sim

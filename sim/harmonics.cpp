/*
 * Describes a distorted voltage and current as harmonic percentages of the fundamental with a
 * phase for each order, and derives distortion, rms ratio, waveform and crest factor from them.
 * Index k stands for order k + 1 throughout, so element 0 is the fundamental, which the rms ratio
 * takes to be 100 %.
 */
#include "sim/harmonics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pq::sim {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Typical spectra: odd orders dominate, the current far more distorted.
double base_voltage_percent(int order) {
  switch (order) {
    case 3:
      return 2.2;
    case 5:
      return 1.6;
    case 7:
      return 0.9;
    case 9:
      return 0.4;
    case 11:
      return 0.35;
    case 13:
      return 0.25;
    default:
      // Other odd orders fall off with the order, 15 giving about 0.13 %; even ones stay at a
      // small constant.
      return order % 2 ? 2.0 / order : 0.06;
  }
}

double base_current_percent(int order) {
  switch (order) {
    case 3:
      return 16.0;
    case 5:
      return 9.0;
    case 7:
      return 5.0;
    case 9:
      return 2.5;
    case 11:
      return 2.0;
    case 13:
      return 1.5;
    default:
      return order % 2 ? 18.0 / order : 0.2;
  }
}

}  // namespace

HarmonicProfile make_harmonic_profile(std::mt19937& rng, double load_angle_deg) {
  std::uniform_real_distribution<double> spread(0.8, 1.2);
  std::uniform_real_distribution<double> phase(0, kTwoPi);
  HarmonicProfile p;
  p.voltage_percent[0] = 100.0f;
  p.current_percent[0] = 100.0f;
  p.voltage_phase[0] = 0.0;
  // A positive load angle makes the current lag: 30 degrees gives a phase of about -0.52 rad.
  p.current_phase[0] = -load_angle_deg * std::numbers::pi / 180.0;
  for (int k = 1; k < kHarmonicOrders; ++k) {
    const int order = k + 1;
    // The draws come from one generator in a fixed order, so reordering these four lines changes
    // the profile a given seed produces. The third voltage harmonic ends up between 1.76 and 2.64
    // %.
    p.voltage_percent[k] = static_cast<float>(base_voltage_percent(order) * spread(rng));
    p.current_percent[k] = static_cast<float>(base_current_percent(order) * spread(rng));
    p.voltage_phase[k] = phase(rng);
    p.current_phase[k] = phase(rng);
  }
  return p;
}

double thd_percent(const std::array<float, kHarmonicOrders>& percent) {
  double sum = 0;
  // Root of the summed squares without the fundamental: harmonics of 3 % and 4 % give 5 %.
  for (int k = 1; k < kHarmonicOrders; ++k) sum += double(percent[k]) * double(percent[k]);
  return std::sqrt(sum);
}

double rms_over_fundamental(const std::array<float, kHarmonicOrders>& percent) {
  const double thd = thd_percent(percent) / 100.0;
  // The fundamental counts as 1 and the harmonics add in squares, so a THD of 75 % gives 1.25.
  return std::sqrt(1.0 + thd * thd);
}

std::vector<double> synthesize(const std::array<float, kHarmonicOrders>& percent,
                               const std::array<double, kHarmonicOrders>& phase,
                               double fundamental_rms, int count, int step) {
  std::vector<double> out(static_cast<std::size_t>(count), 0.0);
  for (int k = 0; k < kHarmonicOrders; ++k) {
    // The root of 2 turns rms into peak: 230 V at 100 % swings to about 325 V.
    const double amplitude = std::numbers::sqrt2 * fundamental_rms * double(percent[k]) / 100.0;
    const double turn = kTwoPi * (k + 1) * step / kSamplesPerPeriod;
    const double turn_cos = std::cos(turn), turn_sin = std::sin(turn);
    // (c, s) is a unit vector turned by a fixed angle per point, which avoids a sine call for each
    // sample.
    double c = std::cos(phase[k]), s = std::sin(phase[k]);
    for (int n = 0; n < count; ++n) {
      out[n] += amplitude * s;
      // Held apart because the new sine still needs the old cosine.
      const double next_c = c * turn_cos - s * turn_sin;
      s = s * turn_cos + c * turn_sin;
      c = next_c;
    }
  }
  return out;
}

double crest_factor(const std::array<float, kHarmonicOrders>& percent,
                    const std::array<double, kHarmonicOrders>& phase) {
  constexpr int kStep = 4;  // 125 points per period
  double peak = 0;
  // The fundamental of 1.0 cancels out, so the result depends only on the wave's shape; a pure
  // sine gives about 1.41.
  for (double x : synthesize(percent, phase, 1.0, kSamplesPerPeriod / kStep, kStep))
    peak = std::max(peak, std::abs(x));
  return peak / rms_over_fundamental(percent);
}

}  // namespace pq::sim

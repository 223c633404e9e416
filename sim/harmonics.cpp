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
  p.current_phase[0] = -load_angle_deg * std::numbers::pi / 180.0;
  for (int k = 1; k < kHarmonicOrders; ++k) {
    const int order = k + 1;
    p.voltage_percent[k] = static_cast<float>(base_voltage_percent(order) * spread(rng));
    p.current_percent[k] = static_cast<float>(base_current_percent(order) * spread(rng));
    p.voltage_phase[k] = phase(rng);
    p.current_phase[k] = phase(rng);
  }
  return p;
}

double thd_percent(const std::array<float, kHarmonicOrders>& percent) {
  double sum = 0;
  for (int k = 1; k < kHarmonicOrders; ++k) sum += double(percent[k]) * double(percent[k]);
  return std::sqrt(sum);
}

double rms_over_fundamental(const std::array<float, kHarmonicOrders>& percent) {
  const double thd = thd_percent(percent) / 100.0;
  return std::sqrt(1.0 + thd * thd);
}

double waveform_value(const std::array<float, kHarmonicOrders>& percent,
                      const std::array<double, kHarmonicOrders>& phase, double fundamental_rms,
                      int n) {
  double sum = 0;
  for (int k = 0; k < kHarmonicOrders; ++k) {
    const int order = k + 1;
    sum += double(percent[k]) / 100.0 * std::sin(kTwoPi * order * n / kSamplesPerPeriod + phase[k]);
  }
  return std::numbers::sqrt2 * fundamental_rms * sum;
}

double crest_factor(const std::array<float, kHarmonicOrders>& percent,
                    const std::array<double, kHarmonicOrders>& phase) {
  constexpr int kStep = 2;  // 250 points per period
  double peak = 0;
  for (int n = 0; n < kSamplesPerPeriod; n += kStep)
    peak = std::max(peak, std::abs(waveform_value(percent, phase, 1.0, n)));
  return peak / rms_over_fundamental(percent);
}

}  // namespace pq::sim

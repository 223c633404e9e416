/*
 * Models a load whose voltage, active power, power factor and frequency each follow a sine around
 * a fixed mean, with phases drawn once from the seed. State and energy are computed from the time
 * alone, so calls may come in any order and repeat exactly.
 */
#include "sim/load_profile.h"

#include <cmath>
#include <numbers>
#include <random>

namespace pq::sim {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kNominalVoltage = 230.0;
constexpr double kVoltageSwing = 1.5;
constexpr double kVoltagePeriod = 600.0;
constexpr double kMeanPower = 860.0;
constexpr double kPowerSwing = 240.0;  // below the mean, so the energy only grows
constexpr double kPowerPeriod = 900.0;
constexpr double kMeanPowerFactor = 0.9;
constexpr double kPowerFactorSwing = 0.03;
constexpr double kPowerFactorPeriod = 1300.0;
}  // namespace

LoadProfile::LoadProfile(std::uint32_t seed) {
  std::mt19937 rng(seed ^ 0x5eed10adu);
  std::uniform_real_distribution<double> phase(0, kTwoPi);
  // The order of these draws decides which curve gets which phase, so swapping two changes the
  // output for a given seed.
  voltage_phase_ = phase(rng);
  power_phase_ = phase(rng);
  pf_phase_ = phase(rng);
  frequency_phase_ = phase(rng);
}

LoadState LoadProfile::at(double t) const {
  LoadState s;
  s.voltage =
      kNominalVoltage + kVoltageSwing * std::sin(kTwoPi * t / kVoltagePeriod + voltage_phase_);
  s.active = kMeanPower + kPowerSwing * std::sin(kTwoPi * t / kPowerPeriod + power_phase_);
  s.power_factor =
      kMeanPowerFactor + kPowerFactorSwing * std::sin(kTwoPi * t / kPowerFactorPeriod + pf_phase_);
  // The power factor stays within 0.87 to 0.93, so this division and the root below are valid: 860
  // W at 0.9 gives 955.6 VA and 416.5 var.
  s.apparent = s.active / s.power_factor;
  s.current = s.apparent / s.voltage;
  s.reactive = std::sqrt(s.apparent * s.apparent - s.active * s.active);
  s.angle_deg = std::acos(s.power_factor) * 180.0 / std::numbers::pi;
  s.frequency = 50.0 + 0.02 * std::sin(kTwoPi * t / 47.0 + frequency_phase_);
  return s;
}

double LoadProfile::active_energy_wh(double t) const {
  const double w = kTwoPi / kPowerPeriod;
  // The difference of cosines makes the energy 0 at t = 0 whatever the phase.
  const double joules =
      kMeanPower * t + kPowerSwing / w * (std::cos(power_phase_) - std::cos(w * t + power_phase_));
  return joules / 3600.0;
}

double LoadProfile::amp_hours(double t) const {
  // The current follows the power at a near-constant voltage and power factor.
  return active_energy_wh(t) / (kNominalVoltage * kMeanPowerFactor);
}

}  // namespace pq::sim

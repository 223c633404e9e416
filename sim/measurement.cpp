/*
 * Turns the noise-free load into one instrument reading. Noise is added to the independent
 * quantities first and the dependent ones are then worked out again, so a reading agrees with
 * itself; peaks come from the harmonic snapshot, scaled to the reading. The result is then
 * flattened to floats in wire order.
 */
#include "sim/measurement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pq::sim {

MeasurementValues to_values(const Measurement& m) {
  MeasurementValues v{};
  v[kVoltage] = float(m.load.voltage);
  v[kCurrent] = float(m.load.current);
  v[kActivePower] = float(m.load.active);
  v[kReactivePower] = float(m.load.reactive);
  v[kApparentPower] = float(m.load.apparent);
  v[kPowerFactor] = float(m.load.power_factor);
  v[kAngle] = float(m.load.angle_deg);
  v[kVoltageFrequency] = float(m.load.frequency);
  v[kCurrentFrequency] = float(m.load.frequency);
  v[kVoltagePeakPos] = float(m.voltage_peak_pos);
  v[kVoltagePeakNeg] = float(m.voltage_peak_neg);
  v[kCurrentPeakPos] = float(m.current_peak_pos);
  v[kCurrentPeakNeg] = float(m.current_peak_neg);
  v[kPowerPeakPos] = float(m.power_peak_pos);
  v[kPowerPeakNeg] = float(m.power_peak_neg);
  v[kVoltageCrest] = float(m.voltage_crest);
  v[kCurrentCrest] = float(m.current_crest);
  v[kThdVoltage] = float(m.thd_voltage);
  v[kThdCurrent] = float(m.thd_current);
  v[kIntegrationTime] = float(m.integration_s);
  v[kTotalEnergy] = float(m.energy_wh);
  v[kPositiveEnergy] = float(m.energy_wh);
  // The load's power never falls below 620 W, so nothing flows back and the total equals the
  // positive part.
  v[kNegativeEnergy] = 0.0f;
  v[kTotalAmpHours] = float(m.amp_hours);
  v[kPositiveAmpHours] = float(m.amp_hours);
  v[kNegativeAmpHours] = 0.0f;
  return v;
}

Measurement live_measurement(const LoadProfile& profile, const HarmonicArea& area, double t,
                             std::mt19937& rng) {
  // Being local, the distribution carries nothing over between calls: the noise depends on the
  // state of rng alone.
  std::normal_distribution<double> noise(0.0, 1.0);
  Measurement m;
  LoadState s = profile.at(t);
  s.voltage += 0.15 * noise(rng);
  s.active += 3.0 * noise(rng);
  // The upper limit keeps the root and acos below within their domain.
  s.power_factor = std::clamp(s.power_factor + 0.0005 * noise(rng), 0.0, 1.0);
  s.frequency += 0.003 * noise(rng);
  s.apparent = s.active / s.power_factor;
  s.current = s.apparent / s.voltage;
  s.reactive = std::sqrt(s.apparent * s.apparent - s.active * s.active);
  s.angle_deg = std::acos(s.power_factor) * 180.0 / std::numbers::pi;
  m.load = s;

  // Peaks follow the snapshot's wave shape scaled to this reading.
  const double u_scale = s.voltage / double(area.summary[2]);
  // Current has its own factor because it drifts apart from the voltage. Each factor is reading
  // over snapshot: 231 V against a snapshot of 230 V stretches a peak of 325 V to 326.4 V.
  const double i_scale = s.current / double(area.summary[6]);
  m.voltage_peak_pos = area.voltage_max * u_scale;
  m.voltage_peak_neg = area.voltage_min * u_scale;
  m.current_peak_pos = area.current_max * i_scale;
  m.current_peak_neg = area.current_min * i_scale;
  // Power is a product of voltage and current, so both factors apply.
  m.power_peak_pos = area.power_max * u_scale * i_scale;
  m.power_peak_neg = area.power_min * u_scale * i_scale;
  // Crest factors and THD are ratios that scaling leaves unchanged, so they are copied as they
  // are.
  m.voltage_crest = area.summary[3];
  m.current_crest = area.summary[7];
  m.thd_voltage = area.summary[0];
  m.thd_current = area.summary[4];
  m.integration_s = t;
  // Taken from the profile without noise, so a later reading never shows less energy than an
  // earlier one.
  m.energy_wh = profile.active_energy_wh(t);
  m.amp_hours = profile.amp_hours(t);
  return m;
}

}  // namespace pq::sim

// The 26 measured quantities that the live block and every logged record
// share, in their order on the wire.
#pragma once

#include <array>
#include <random>

#include "sim/harmonic_area.h"
#include "sim/load_profile.h"

namespace pq::sim {

enum MeasurementField {
  kVoltage = 0,
  kCurrent,
  kActivePower,
  kReactivePower,
  kApparentPower,
  kPowerFactor,
  kAngle,
  kVoltageFrequency,
  kCurrentFrequency,
  kVoltagePeakPos,
  kVoltagePeakNeg,
  kCurrentPeakPos,
  kCurrentPeakNeg,
  kPowerPeakPos,
  kPowerPeakNeg,
  kVoltageCrest,
  kCurrentCrest,
  kThdVoltage,
  kThdCurrent,
  kIntegrationTime,
  kTotalEnergy,
  kPositiveEnergy,
  kNegativeEnergy,
  kTotalAmpHours,
  kPositiveAmpHours,
  kNegativeAmpHours,
  kMeasurementFields
};

using MeasurementValues = std::array<float, kMeasurementFields>;

struct Measurement {
  LoadState load;
  double voltage_peak_pos = 0, voltage_peak_neg = 0;
  double current_peak_pos = 0, current_peak_neg = 0;
  double power_peak_pos = 0, power_peak_neg = 0;
  double voltage_crest = 0, current_crest = 0;
  double thd_voltage = 0, thd_current = 0;
  double integration_s = 0, energy_wh = 0, amp_hours = 0;
};

MeasurementValues to_values(const Measurement& m);

// Live reading at `t`: the load with a little read-to-read noise, its
// distortion, peaks and crest factors taken from the current harmonic snapshot.
Measurement live_measurement(const LoadProfile& profile, const HarmonicArea& area, double t,
                             std::mt19937& rng);

}  // namespace pq::sim

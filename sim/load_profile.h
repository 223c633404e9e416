// The load the virtual instrument measures: a 50 Hz single-phase view of a
// three-phase load whose voltage, power and power factor drift slowly over
// the day, and whose energy is the exact integral of that drift.
#pragma once

#include <cstdint>

namespace pq::sim {

struct LoadState {
  double voltage = 0;       // V rms
  double current = 0;       // A rms
  double active = 0;        // W
  double reactive = 0;      // var
  double apparent = 0;      // VA
  double power_factor = 0;  // P / S
  double angle_deg = 0;     // angle of I behind U
  double frequency = 0;     // Hz
};

class LoadProfile {
 public:
  explicit LoadProfile(std::uint32_t seed);
  // The noise-free state at `t` seconds since power-on.
  LoadState at(double t) const;
  // Active energy in Wh and charge in Ah from 0 to `t`; both grow with t.
  double active_energy_wh(double t) const;
  double amp_hours(double t) const;

 private:
  double voltage_phase_;
  double power_phase_;
  double pf_phase_;
  double frequency_phase_;
};

}  // namespace pq::sim

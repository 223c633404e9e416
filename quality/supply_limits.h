// Limits of the supply voltage's deviation from its nominal value and of the
// frequency's deviation, as the standards set them.
#pragma once

#include <QString>
#include <optional>

namespace pq::quality {

// A band around the nominal value. low/high bound each value; span bounds the
// sum of the largest positive and the largest negative deviation (in absolute
// value) over the whole survey.
struct DeviationLimit {
  QString title;
  QString source;
  QString unit;  // "%" of the nominal voltage, or "Hz"
  std::optional<double> low, high;
  std::optional<double> span;
  // Share of the values that must lie within low..high (1 = all of them).
  double share = 1.0;

  bool within(double deviation) const;
  // Whether a measured value (V, Hz, %) lies within the band whose edges are
  // reference + edge x per_unit (per_unit = nominal / 100 for a % of the
  // nominal, 1 for Hz or a THD). The instrument sends single precision: a
  // value equal to an edge in single precision lies on it (50.2 Hz arrives
  // as 50.20000076, 246.1 V as 246.1000061).
  bool admits(double measured, double reference, double per_unit) const;
};

// Voltage deviation in % = (measured - nominal) / nominal x 100.
double voltage_deviation_percent(double measured, double nominal);

enum class Supply { kThreePhase, kSinglePhase };

// GB/T 12325-2008 by the nominal voltage: 35 kV and above, span 10 %; 20 kV
// and below three-phase, +-7 %; 220 V single-phase, +7 % and -10 %.
// Nothing between 20 kV and 35 kV, nor for single-phase other than 220 V.
std::optional<DeviationLimit> gb12325(double nominal_v, Supply supply);
// EN 50160: within +-10 % of the nominal for 95 % of the values.
DeviationLimit en50160_voltage();
// EN 50160: every 10-minute value within +10 % / -15 % of the nominal.
DeviationLimit en50160_voltage_always();
// EN 50160, 10-second means of the frequency (interconnected systems):
// 50 Hz +-1 % for 99.5 % of them, +4 % / -6 % for all, in Hz.
DeviationLimit en50160_frequency();
DeviationLimit en50160_frequency_always();
// GB/T 15945-2008: +-0.2 Hz, or +-0.5 Hz in systems of small capacity.
DeviationLimit gb15945(bool small_capacity);

}  // namespace pq::quality

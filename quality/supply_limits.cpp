/*
 * Builds deviation bands from the standards' figures and tests values against them. The gb and en
 * functions fill a DeviationLimit with edges, unit and share. A caller then asks within() about a
 * deviation already computed, or admits() about a raw measurement, whose edges are worked out from
 * a reference. Both judge one value at a time and consult neither share nor span, which are left
 * to the caller.
 */
#include "quality/supply_limits.h"

#include <cmath>

namespace pq::quality {

// A deviation is a quotient: a value exactly at the band's edge may come out a
// rounding step beyond it, and still lies on the edge.
constexpr double kEdge = 1e-9;

// A missing edge leaves its side open, so a limit with span alone passes any finite deviation. NaN
// and infinity fail.
bool DeviationLimit::within(double deviation) const {
  if (!std::isfinite(deviation)) return false;
  if (low && deviation < *low - kEdge) return false;
  if (high && deviation > *high + kEdge) return false;
  return true;
}

namespace {

// The float comparison is what admits an edge value sent in single precision: 246.1 V arrives
// about 6e-6 too high, while the relative allowance there is about 2.5e-7.
bool at_most(double v, double edge) {
  return v <= edge + kEdge * std::abs(edge) || static_cast<float>(v) <= static_cast<float>(edge);
}

}  // namespace

bool DeviationLimit::admits(double measured, double reference, double per_unit) const {
  if (!std::isfinite(measured)) return false;
  // The arguments swap places so that the rounding allowance favours the measured value at the low
  // edge too.
  if (low && !at_most(reference + *low * per_unit, measured)) return false;
  if (high && !at_most(measured, reference + *high * per_unit)) return false;
  return true;
}

// nominal must not be zero. The sign is kept: 209 V against 220 V gives -5.
double voltage_deviation_percent(double measured, double nominal) {
  return (measured - nominal) / nominal * 100.0;
}

std::optional<DeviationLimit> gb12325(double nominal_v, Supply supply) {
  DeviationLimit l;
  l.source = QStringLiteral("GB/T 12325-2008, supply voltage deviation");
  l.unit = QStringLiteral("%");
  // Tested before the supply kind, so a single-phase nominal of 35 kV gets the span as well.
  if (nominal_v >= 35000) {
    l.title = QStringLiteral("GB/T 12325-2008 35 kV and above");
    l.span = 10.0;
    return l;
  }
  if (supply == Supply::kSinglePhase) {
    if (nominal_v != 220) return std::nullopt;
    l.title = QStringLiteral("GB/T 12325-2008 220 V single-phase");
    l.low = -10.0;
    l.high = 7.0;
    return l;
  }
  if (nominal_v > 20000) return std::nullopt;
  l.title = QStringLiteral("GB/T 12325-2008 20 kV and below, three-phase");
  l.low = -7.0;
  l.high = 7.0;
  return l;
}

DeviationLimit en50160_voltage() {
  DeviationLimit l;
  l.title = QStringLiteral("EN 50160 supply voltage");
  l.source = QStringLiteral("EN 50160, supply voltage variations");
  l.unit = QStringLiteral("%");
  l.low = -10.0;
  l.high = 10.0;
  // Takes effect when values are counted, as in Tally::verdict: of 1000 values at least 950 must
  // lie within.
  l.share = 0.95;
  return l;
}

DeviationLimit en50160_voltage_always() {
  DeviationLimit l;
  l.title = QStringLiteral("EN 50160 supply voltage, all values");
  l.source = QStringLiteral("EN 50160, supply voltage variations");
  l.unit = QStringLiteral("%");
  l.low = -15.0;
  l.high = 10.0;
  return l;
}

DeviationLimit en50160_frequency() {
  DeviationLimit l;
  l.title = QStringLiteral("EN 50160 power frequency");
  l.source = QStringLiteral("EN 50160, power frequency (10-second means)");
  l.unit = QStringLiteral("Hz");
  l.low = -0.5;
  l.high = 0.5;
  l.share = 0.995;
  return l;
}

DeviationLimit en50160_frequency_always() {
  DeviationLimit l;
  l.title = QStringLiteral("EN 50160 power frequency, all values");
  l.source = QStringLiteral("EN 50160, power frequency (10-second means)");
  l.unit = QStringLiteral("Hz");
  l.low = -3.0;
  l.high = 2.0;
  return l;
}

DeviationLimit gb15945(bool small_capacity) {
  DeviationLimit l;
  const double band = small_capacity ? 0.5 : 0.2;
  l.title = small_capacity ? QStringLiteral("GB/T 15945-2008 small-capacity system")
                           : QStringLiteral("GB/T 15945-2008 normal operation");
  l.source = QStringLiteral("GB/T 15945-2008, frequency deviation");
  l.unit = QStringLiteral("Hz");
  l.low = -band;
  l.high = band;
  return l;
}

}  // namespace pq::quality

// Harmonic voltage limits of the standards an engineer holds a survey to, in %
// of the fundamental, as the instrument's harmonic tables give them.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace pq::quality {

// The highest order the instrument reports.
inline constexpr int kHighestOrder = 50;

struct HarmonicLimits {
  QString id;      // "gb14549:10kV", as pqlink takes it
  QString title;   // "GB/T 14549-1993 10 kV"
  QString source;  // where the figures come from
  double thd = 0;  // limit of the total harmonic distortion, %
  // Limit of each order 2..last_order (index = order); no limit above it.
  int last_order = 0;
  std::vector<double> order_limit;

  std::optional<double> limit(int order) const;
};

// A level a standard's table is given for, as the standards' registry offers it.
struct LimitLevel {
  QString name;     // "10kV": typed after the standard's id and a colon
  QString caption;  // "10kV", "≤1kV": after the standard's caption in a choice box
  double kv = 0;    // the level's voltage; a standard's levels ascend
  // A system whose line voltage is at most this (kV) is held to this level.
  double up_to_line_kv = 0;
};

// GB/T 14549-1993, voltage levels "0.38kV", "6kV", "10kV", "35kV", "66kV", "110kV".
std::optional<HarmonicLimits> gb14549(const QString& level);
std::vector<LimitLevel> gb14549_levels();
// EN 50160, low and medium voltage (one table, no level).
HarmonicLimits en50160();
// IEEE 519-2014 table 1, by the bus voltage in kV.
HarmonicLimits ieee519(double bus_kv);
// One level per band of table 1, named by the band's top (the open top band by 220 kV).
std::vector<LimitLevel> ieee519_levels();

}  // namespace pq::quality

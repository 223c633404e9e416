// The names a poll's values are written under: stable ASCII field names in
// the live block's order, so dashboards built on them survive new versions.
#pragma once

#include <array>

#include "journal/poll_blob.h"

namespace pq::feed {

// Every good poll is a point of this measurement.
inline constexpr const char* kPollMeasurement = "pq";
// Every failed poll is a point of this one (field `missed`), so an outage of
// the instrument is told apart from a station that did not push.
inline constexpr const char* kGapMeasurement = "pq_gap";

inline constexpr std::array<const char*, journal::kPollValues> kFieldNames{{
    "voltage",
    "current",
    "active_power",
    "reactive_power",
    "apparent_power",
    "power_factor",
    "angle_ui",
    "voltage_freq",
    "current_freq",
    "voltage_peak_pos",
    "voltage_peak_neg",
    "current_peak_pos",
    "current_peak_neg",
    "power_peak_pos",
    "power_peak_neg",
    "voltage_crest",
    "current_crest",
    "thd_u",
    "thd_i",
    "integration_time",
    "energy_total",
    "energy_pos",
    "energy_neg",
    "ah_total",
    "ah_pos",
    "ah_neg",
    "value_26",
}};

}  // namespace pq::feed

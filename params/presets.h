// The three selection presets: "常规" the visible general settings, "全不选"
// nothing, "全选" every visible row. Hidden rows are never ticked.
#pragma once

#include <array>

#include "params/param_table.h"

namespace pq::params {

enum class Preset { Usual = 0, None = 1, All = 2 };  // Option1(0), Option1(1), Option1(2)

using Selection = std::array<bool, kRowCount>;

Selection preset_selection(Preset preset);
// Every row, hidden ones too (pqlink reads and writes the whole table).
Selection whole_table();

}  // namespace pq::params

/*
 * Builds the per-row tick array for a preset or for the whole table.
 */
#include "params/presets.h"

namespace pq::params {

Selection preset_selection(Preset preset) {
  Selection selected{};
  if (preset == Preset::Usual)
    for (int i = kFirstSettingRow; i <= 38; ++i) selected[i] = true;
  if (preset == Preset::All) selected.fill(true);
  // Comes after the fills, because both tick rows without asking row_shown().
  for (int i = 0; i < kRowCount; ++i)
    if (!row_shown(i)) selected[i] = false;
  return selected;
}

Selection whole_table() {
  Selection selected;
  selected.fill(true);
  return selected;
}

}  // namespace pq::params

/*
 * Flattens the copied window rows into a list of writes, one per value of each selected row, in
 * the order of value_slots().
 */
#include "params/write_plan.h"

namespace pq::params {

WritePlan plan_writes(const ParamSnapshot& snapshot) {
  WritePlan plan;
  plan.selected = snapshot.selected;
  for (const ValueSlot& slot : value_slots()) {
    if (!snapshot.selected[slot.row]) continue;
    WireValue value;
    if (slot.field == Field::Editor) {
      value = editor_value(setting_row(slot.row), snapshot.editors[slot.row - kFirstSettingRow]);
    } else {
      const AlarmState& alarm = snapshot.alarms[slot.row];
      value = slot.field == Field::Enable  ? enable_value(alarm.enable)
              : slot.field == Field::Upper ? limit_value(alarm.upper)
                                           : limit_value(alarm.lower);
    }
    // A refused value gets its entry too, so that the write sequence can count it as failed.
    plan.writes.push_back({&slot, value});
  }
  return plan;
}

}  // namespace pq::params

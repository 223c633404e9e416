// What a write sends, worked out on the GUI thread from a copy of the window's
// selected rows before the write sequence is posted (the sequence never reads
// widgets). pqlink builds the same plan from a configuration file.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "params/editor_conversion.h"
#include "params/presets.h"

namespace pq::params {

// An alarm row's values as the user left them.
struct AlarmState {
  std::optional<int> enable = 0;  // 0 clear, 1 ticked, 2 greyed; none after a failed read
  QString upper;
  QString lower;
};

// The window's rows at the moment "设置" is clicked.
struct ParamSnapshot {
  Selection selected{};
  std::array<AlarmState, kAlarmRows> alarms;
  std::array<EditorState, kSettingRows> editors;  // row i at i - 12
};

struct PlannedWrite {
  const ValueSlot* slot = nullptr;
  WireValue value;  // none: counted as failed, nothing sent
};

struct WritePlan {
  Selection selected{};
  std::vector<PlannedWrite> writes;  // in the order they go out
};

WritePlan plan_writes(const ParamSnapshot& snapshot);

}  // namespace pq::params

// The live panel's design-time labels (rows 2-19); the poll fills the cells
// beside them and never writes a label.
#pragma once

#include <vector>

#include "live/poll_result.h"

namespace pq::app {

std::vector<live::CellText> live_panel_labels();

inline constexpr int kLivePanelRows = 19;
inline constexpr int kLivePanelColumns = 9;

}  // namespace pq::app

// What a patrol of several instruments on one line polls, and how often.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "link/address_list.h"

namespace pq::bus {

// Failed polls in a row after which an instrument counts as lost: it is then
// only tried again on a back-off, and the others do not wait for it.
inline constexpr int kLostAfterFailedPolls = 3;

struct BusPlan {
  std::vector<int> addresses;  // polled in this order every tick
  double delay_seconds = 1;    // the tick interval as the single patrol has it
  int ticks = 0;               // 0: until stopped
  int lost_after = kLostAfterFailedPolls;
};

}  // namespace pq::bus

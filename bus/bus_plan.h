// What a patrol of several instruments on one line polls, and how often.
#pragma once

#include <QString>
#include <optional>
#include <vector>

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

// "1,2,5", "1-4" or both ("1-3,7"): addresses 1-247 in the order given,
// none twice. Nothing when the text is not such a list.
std::optional<std::vector<int>> parse_addresses(const QString& text);
// The addresses as parse_addresses reads them, runs written as ranges.
QString addresses_text(const std::vector<int>& addresses);

}  // namespace pq::bus

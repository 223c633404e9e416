#include "search/probe_timer.h"

#include <algorithm>

namespace pq::search {

int probe_wire_ms(int baud) {
  baud = std::max(baud, 1);
  // Characters on the wire: both frames and a 3.5-character silence after each.
  const long long tenths_of_chars = 10LL * (kProbeRequestBytes + kProbeReplyBytes) + 2 * 35;
  const long long bits_times_ten = tenths_of_chars * 10;  // 10 bits a character
  // ms = bits / baud * 1000, rounded up.
  return static_cast<int>((bits_times_ten * 1000 / 10 + baud - 1) / baud);
}

int probe_timeout_ms(int baud, int margin_ms) {
  return probe_wire_ms(baud) + std::max(margin_ms, 0);
}

}  // namespace pq::search

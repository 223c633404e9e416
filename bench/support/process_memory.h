// What the benchmark's own process holds in memory, from /proc/self.
#pragma once

#include <fstream>
#include <string>

namespace pq::bench {

// A "Vm..." line of /proc/self/status in MB: VmRSS (resident now), VmHWM (peak).
inline double status_mb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  return 0;
}

// Drops the peak mark to the current resident set, so that VmHWM measures what follows.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace pq::bench

// Command line of pqsim.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "sim/faults.h"
#include "sim/record_memory.h"

namespace pq::sim {

struct SimOptions {
  bool help = false;
  bool pty = false;
  QString link_path;              // --link: symlink to the pty device
  int tcp_port = -1;              // --tcp PORT (0: any free port)
  bool mbap = false;              // --mbap: Modbus TCP framing on the TCP port
  int address = 1;                // the first of `addresses`
  std::vector<int> addresses{1};  // --address 1,2,5 or 1-4: one instrument each on the line
  // --fault-address: the fault switches act on these addresses only (empty: on every one)
  std::set<int> fault_addresses;
  int records = 3000;
  RecordLayout layout = RecordLayout::Small;
  unsigned seed = 1;
  std::optional<int> step_clock_ms;  // --step-clock: stepped time instead of the real clock
  int baud = 0;
  bool strict_baud = false;  // --strict-baud: a pty client at another baud rate is not heard
  int turnaround_ms = 0;
  int frame_gap_ms = 20;
  QString write_log_path;  // --write-log: one line appended per write handled
  bool tally = false;      // --tally: what the faults did, on stderr at exit
  FaultSettings faults;
};

// The options, or nothing with `error` set.
std::optional<SimOptions> parse_options(const QStringList& arguments, QString* error);

QString usage_text();

// The seed of the instrument at position `index` of the line's addresses:
// the first keeps the seed given, so one address answers as it always did.
inline unsigned instrument_seed(unsigned seed, int index) {
  return seed + static_cast<unsigned>(index);
}

}  // namespace pq::sim

// The list behind the port box: every serial port the program can open, each
// under a name "COM<n>" from whose fourth character on the port number is read.
//
// Two sources, in this order (the numbering rule is in PORTS.md):
//   1. a folder of symbolic links named COM<n>, like Wine's dosdevices; the
//      virtual instrument publishes its pseudo-terminal there;
//   2. the machine's serial ports as Qt lists them, numbered from the device
//      name (ttyS<k> -> COM<k+1>, ttyUSB<k> -> COM<33+k>, ttyACM<k> -> COM<65+k>,
//      anything else from COM97 on).
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace pq {

struct SerialPortEntry {
  int number = 0;  // n of COM<n>
  QString device;  // what to open, e.g. "/dev/ttyS2" or "/dev/pts/5"

  QString name() const;      // "COM3"
  QString box_text() const;  // "COM3 (/dev/ttyS2)"
};

// A serial port as the machine reports it.
struct MachinePort {
  QString port_name;        // "ttyUSB0"
  QString system_location;  // "/dev/ttyUSB0"
};

// "<data home>/pqdesk/ports": where COM<n> links are looked for.
QString ports_folder();

// The fixed number of a device name (ttyS2 -> 3, ttyUSB0 -> 33, ttyACM1 -> 66);
// empty for names outside the three fixed ranges.
std::optional<int> fixed_port_number(const QString& port_name);

// Links COM<n> in `folder` whose target exists, by number.
std::vector<SerialPortEntry> linked_ports(const QString& folder);

// Links first (by number), then the machine ports in the order given. A
// machine port already reachable through a link is not listed twice; one whose
// fixed number a link has taken moves to the free numbers from 97 on.
std::vector<SerialPortEntry> merge_ports(const std::vector<SerialPortEntry>& links,
                                         const std::vector<MachinePort>& machine);

// The machine's serial ports (QSerialPortInfo) in listing order.
std::vector<MachinePort> machine_ports();

// The whole list: links of `folder`, then the machine's ports.
std::vector<SerialPortEntry> list_serial_ports(const QString& folder = ports_folder());

// The device behind COM<n>, empty when no port has that number.
QString device_for_port(int number, const QString& folder = ports_folder());

// Publishes `device` as COM<n> in `folder` (created when missing), replacing an
// older link of that name in one step. Used by the virtual instrument.
bool create_port_link(const QString& folder, int number, const QString& device,
                      QString* error = nullptr);
bool remove_port_link(const QString& folder, int number);

}  // namespace pq

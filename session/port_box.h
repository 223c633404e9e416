// The port box's texts: "COM3 (/dev/ttyS2)" names port 3. The number is read
// from the fourth character on, as the settings keep it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/system/serial_port_catalog.h"

namespace pq::app {

// The list shown when the machine has no serial port.
QStringList design_time_port_list();

// The number from the fourth character on, when the text has one there.
std::optional<int> port_number_from_name(const QString& text);

// The numeric value of a box's text, rounded to an integer (0 for no number).
int box_value(const QString& text);

// Resolves port numbers through the list found at start, then through a
// fresh look at the catalogue for ports that appeared later.
class PortDirectory {
 public:
  explicit PortDirectory(std::vector<SerialPortEntry> entries, QString folder = ports_folder());
  QString device_for(int number) const;
  const std::vector<SerialPortEntry>& entries() const { return entries_; }

 private:
  std::vector<SerialPortEntry> entries_;
  QString folder_;
};

}  // namespace pq::app

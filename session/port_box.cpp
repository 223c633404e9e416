/*
 * Converts between port texts, port numbers and device names. Text without a usable number gives
 * no value in one parser and 0 in the other.
 */
#include "session/port_box.h"

#include <QRegularExpression>

#include "platform/number_format.h"

namespace pq::app {

QStringList design_time_port_list() {
  return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
          QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
}

std::optional<int> port_number_from_name(const QString& text) {
  static const QRegularExpression starts_with_number(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
  const QString tail = text.mid(3);
  // "COM3 (/dev/ttyS2)" leaves "3 (/dev/ttyS2)", which passes and gives 3. Without this test, a
  // tail with no number would pass for port 0.
  if (!starts_with_number.match(tail).hasMatch()) return std::nullopt;
  int value = 0;
  if (!round_half_even_to_int(vb_val(tail), &value)) return std::nullopt;
  return value;
}

int box_value(const QString& text) {
  int value = 0;
  return round_half_even_to_int(vb_val(text), &value) ? value : 0;
}

PortDirectory::PortDirectory(std::vector<SerialPortEntry> entries, QString folder)
    : entries_(std::move(entries)), folder_(std::move(folder)) {}

QString PortDirectory::device_for(int number) const {
  // The first entry with the number wins; the folder is consulted only when none matches.
  for (const SerialPortEntry& entry : entries_)
    if (entry.number == number) return entry.device;
  return device_for_port(number, folder_);
}

}  // namespace pq::app

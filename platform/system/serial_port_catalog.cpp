/*
 * Numbers serial devices by merging symbolic links from a folder with the ports Qt reports.
 * list_serial_ports() scans both sources anew on each call and merge_ports() settles clashes in
 * favour of the links. device_for_port() searches that same list, so a number resolves as it would
 * be listed at that moment. create_port_link() and remove_port_link() change the folder, and the
 * next scan picks that up.
 */
#include "platform/system/serial_port_catalog.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <set>

namespace pq {

namespace {

// The first number past the three fixed ranges of 32: 1 to 32, 33 to 64 and 65 to 96.
constexpr int kFirstFreeNumber = 97;
constexpr int kFixedRangeSize = 32;
constexpr int kMaxPortNumber = 9999;

QString link_name(int number) { return QStringLiteral("COM%1").arg(number); }

// A device as a comparable path: links resolved when the device exists.
QString canonical_device(const QString& path) {
  // canonicalFilePath() is empty for a missing file; the path as given then still serves for
  // comparing.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

}  // namespace

QString SerialPortEntry::name() const { return link_name(number); }

QString SerialPortEntry::box_text() const { return QStringLiteral("%1 (%2)").arg(name(), device); }

QString ports_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/pqdesk/ports");
}

std::optional<int> fixed_port_number(const QString& port_name) {
  static const QRegularExpression pattern(QStringLiteral("^tty(S|USB|ACM)(\\d{1,3})$"));
  const QRegularExpressionMatch match = pattern.match(port_name);
  if (!match.hasMatch()) return std::nullopt;
  const int index = match.captured(2).toInt();
  // Without this bound ttyS40 would get 41 and land in the USB range; it is numbered from 97 on
  // instead.
  if (index >= kFixedRangeSize) return std::nullopt;
  const QString family = match.captured(1);
  // ttyUSB5 gives 33 + 5 = 38, and ttyACM31 gives 96, the last fixed number.
  const int base = family == QLatin1String("S") ? 1 : family == QLatin1String("USB") ? 33 : 65;
  return base + index;
}

std::vector<SerialPortEntry> linked_ports(const QString& folder) {
  static const QRegularExpression pattern(QStringLiteral("^COM([1-9]\\d{0,3})$"),
                                          QRegularExpression::CaseInsensitiveOption);
  std::vector<SerialPortEntry> result;
  const QDir dir(folder);
  // QDir::System is needed to list links to device files, which are neither regular files nor
  // folders.
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  std::set<int> seen;
  for (const QFileInfo& entry : entries) {
    const QRegularExpressionMatch match = pattern.match(entry.fileName());
    if (!match.hasMatch() || !entry.isSymLink()) continue;
    // A link left behind by a stopped instrument points nowhere: not a port.
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty()) continue;
    const int number = match.captured(1).toInt();
    // The pattern ignores case, so "COM3" and "com3" can both be there; the first one listed keeps
    // the number.
    if (number > kMaxPortNumber || !seen.insert(number).second) continue;
    result.push_back({number, target});
  }
  std::sort(result.begin(), result.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
  return result;
}

// Links keep their numbers. With COM33 linked to /dev/pts/5, a machine port ttyUSB0 finds 33 taken
// and becomes COM97, or COM98 if a link holds 97 too.
std::vector<SerialPortEntry> merge_ports(const std::vector<SerialPortEntry>& links,
                                         const std::vector<MachinePort>& machine) {
  std::vector<SerialPortEntry> result = links;
  std::set<int> taken;
  std::set<QString> linked_devices;
  for (const SerialPortEntry& link : links) {
    taken.insert(link.number);
    linked_devices.insert(canonical_device(link.device));
  }

  // First the ports with a fixed number, so that a later port of another kind
  // cannot take it; the list keeps the machine's order.
  struct Pending {
    MachinePort port;
    // 0 marks a port still waiting for a number; real ones start at 1.
    int number = 0;
  };
  std::vector<Pending> pending;
  for (const MachinePort& port : machine) {
    // Both sides are compared with links resolved, so COM5 linked to /dev/ttyS0 keeps that device
    // from also appearing as COM1.
    if (linked_devices.count(canonical_device(port.system_location))) continue;
    Pending item{port, 0};
    const std::optional<int> fixed = fixed_port_number(port.port_name);
    // insert() tests and claims the number in one go; a port that loses the claim stays at 0 for
    // the next pass.
    if (fixed && taken.insert(*fixed).second) item.number = *fixed;
    pending.push_back(item);
  }
  int next_free = kFirstFreeNumber;
  for (Pending& item : pending) {
    if (item.number != 0) continue;
    while (taken.count(next_free)) ++next_free;
    item.number = next_free;
    taken.insert(next_free);
  }
  for (const Pending& item : pending) result.push_back({item.number, item.port.system_location});
  return result;
}

std::vector<MachinePort> machine_ports() {
  std::vector<MachinePort> result;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    result.push_back({info.portName(), info.systemLocation()});
  return result;
}

std::vector<SerialPortEntry> list_serial_ports(const QString& folder) {
  return merge_ports(linked_ports(folder), machine_ports());
}

// Numbers from 97 on depend on which other ports are present, so one read from an earlier list may
// name another device after a port is plugged in or removed.
QString device_for_port(int number, const QString& folder) {
  for (const SerialPortEntry& entry : list_serial_ports(folder))
    if (entry.number == number) return entry.device;
  return {};
}

bool create_port_link(const QString& folder, int number, const QString& device, QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (number < 1 || number > kMaxPortNumber)
    return fail(QCoreApplication::translate("pq::platform", "端口号超出范围: %1").arg(number));
  if (!QDir().mkpath(folder))
    return fail(QCoreApplication::translate("pq::platform", "无法创建目录: %1").arg(folder));
  const QString final_path = QDir(folder).filePath(link_name(number));
  // The process number keeps two programs from sharing a temporary name, and the leading dot and
  // ".tmp" keep linked_ports() from taking it for a port. It lies in the same folder because
  // rename() cannot cross file systems.
  const QString temp_path =
      QDir(folder).filePath(QStringLiteral(".%1.%2.tmp").arg(link_name(number)).arg(getpid()));
  // A leftover of the same name would make the link call below fail, as it does not overwrite.
  QFile::remove(temp_path);
  // The link is made even if the device does not exist; linked_ports() then skips it until the
  // target appears.
  if (!QFile::link(device, temp_path))
    return fail(QCoreApplication::translate("pq::platform", "无法创建链接: %1").arg(temp_path));
  // rename() replaces an older link in one step; QFile::rename would refuse.
  if (std::rename(QFile::encodeName(temp_path).constData(),
                  QFile::encodeName(final_path).constData()) != 0) {
    QFile::remove(temp_path);
    return fail(QCoreApplication::translate("pq::platform", "无法创建链接: %1").arg(final_path));
  }
  return true;
}

bool remove_port_link(const QString& folder, int number) {
  // Removes the link itself, not the device behind it; false when there was nothing to remove.
  return QFile::remove(QDir(folder).filePath(link_name(number)));
}

}  // namespace pq

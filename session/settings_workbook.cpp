/*
 * Translates between text cells in column 1 of the first sheet and typed settings, and sets an
 * unreadable settings file aside before it is replaced. The readers report no errors: text they
 * cannot use falls back to a default. write_settings touches only the rows it names, so the rest
 * of the workbook stays as loaded.
 */
#include "session/settings_workbook.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

#include "platform/number_format.h"
#include "platform/system/program_folders.h"

namespace pq::app {

QString settings_file_path() { return settings_path(); }

QString default_export_folder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt returns an empty path when it cannot determine the documents location.
  if (folder.isEmpty()) folder = QDir::homePath();
  return QDir::toNativeSeparators(folder);
}

SettingsEntries read_entries(const Workbook& book) {
  // Each the numeric value of its row's text rounded to an integer, 0 when none.
  auto entry = [&book](int row) {
    int value = 0;
    // A number that does not convert gives 0, whatever the attempt left in `value`.
    if (!round_half_even_to_int(vb_val(book.text(1, row, 1)), &value)) value = 0;
    return value;
  };
  SettingsEntries entries;
  entries.address = entry(kRowFirstEntry);
  entries.port = entry(kRowPortPosition);
  entries.baud = entry(kRowFirstEntry + 2);
  // i = 0, 1, 2 reads rows 23, 24 and 25.
  for (int i = 0; i < int(entries.spare.size()); ++i)
    entries.spare[i] = entry(kRowFirstEntry + 3 + i);
  return entries;
}

QString read_export_folder(const Workbook& book) { return book.text(1, kRowExportFolder, 1); }

NetworkChoice read_network_choice(const Workbook& book) {
  NetworkChoice choice;
  // Anything but "1", an empty cell included, means the serial mode.
  choice.network_mode = book.text(1, kRowNetworkMode, 1).trimmed() == QLatin1String("1");
  // An empty cell leaves the default from NetworkChoice in place.
  if (const QString host = book.text(1, kRowNetworkHost, 1); !host.isEmpty()) choice.host = host;
  if (const QString port = book.text(1, kRowNetworkPort, 1); !port.isEmpty()) choice.port = port;
  if (book.text(1, kRowNetworkFraming, 1).trimmed() == QLatin1String("mbap"))
    choice.framing = Framing::Mbap;
  return choice;
}

void write_settings(Workbook& book, const SettingsToSave& settings) {
  book.set_text(1, kRowDeviceTitle, 1, settings.device_title);
  book.set_text(1, kRowFirstEntry, 1, QString::number(settings.entries.address));
  // The position, not entries.port, because that may hold a COM number by now: COM7 as third entry
  // of a box counted from 0 is stored as 2.
  book.set_text(1, kRowPortPosition, 1, QString::number(settings.port_position));
  book.set_text(1, kRowFirstEntry + 2, 1, QString::number(settings.entries.baud));
  book.set_text(1, kRowExportFolder, 1, settings.export_folder);
  book.set_text(1, kRowNetworkMode, 1,
                settings.network.network_mode ? QStringLiteral("1") : QStringLiteral("0"));
  book.set_text(1, kRowNetworkHost, 1, settings.network.host);
  book.set_text(1, kRowNetworkPort, 1, settings.network.port);
  book.set_text(
      1, kRowNetworkFraming, 1,
      settings.network.framing == Framing::Mbap ? QStringLiteral("mbap") : QStringLiteral("rtu"));
}

QString damaged_copy_path(const QString& settings_path) {
  return settings_path + QStringLiteral(".damaged");
}

bool keep_damaged_copy(const QString& settings_path, QString* error) {
  QFile damaged(settings_path);
  // With no file there is nothing to lose, so the caller may go on and save.
  if (!damaged.exists()) return true;
  if (!damaged.open(QIODevice::ReadOnly)) {
    *error = damaged.errorString();
    return false;
  }
  const QByteArray bytes = damaged.readAll();
  // readAll has no failure result of its own; without this check a partial read would pass for a
  // complete copy.
  if (damaged.error() != QFileDevice::NoError) {
    *error = damaged.errorString();
    return false;
  }
  // QSaveFile replaces the target only on commit, which is reached only after every byte was
  // accepted, so a failure leaves an older damaged copy intact.
  QSaveFile copy(damaged_copy_path(settings_path));
  if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
    *error = QStringLiteral("%1: %2").arg(copy.fileName(), copy.errorString());
    return false;
  }
  return true;
}

}  // namespace pq::app

/*
 * Loads the settings file into a plain value and writes it back, leaving the cell layout to the
 * settings_workbook functions. The loaded workbook travels inside the value, and saving lays the
 * current settings over a copy of it, so cells not written here survive the round trip.
 */
#include "session/session_settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/vts_file.h"

namespace pq::app {

SessionSettings load_session_settings(const QString& path, QString* error) {
  SessionSettings settings;
  if (!QFileInfo::exists(path)) {
    settings.export_folder = default_export_folder();
    return settings;
  }
  Workbook book;
  QString why;
  if (!load_vts(path, &book, &why)) {
    // `found` stays false for a missing file too, so only *error tells the two cases apart.
    if (error) *error = why;
    settings.export_folder = default_export_folder();
    return settings;
  }
  settings.found = true;
  settings.entries = read_entries(book);
  // Still the stored position in the port box here, not a COM number.
  settings.port_position = settings.entries.port;
  settings.export_folder = read_export_folder(book);
  settings.network = read_network_choice(book);
  settings.book = std::move(book);
  return settings;
}

bool save_session_settings(const SessionSettings& settings, const QString& path, bool keep_damaged,
                           QString* error) {
  Workbook book = settings.book;
  SettingsToSave values;
  values.device_title = settings.device_title;
  values.entries = settings.entries;
  values.port_position = settings.port_position;
  values.export_folder = settings.export_folder;
  values.network = settings.network;
  write_settings(book, values);
  // An installed copy's configuration folder may not exist yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Rather keep the damaged file than lose what it holds.
  if (keep_damaged && !keep_damaged_copy(path, error)) return false;
  return save_vts(book, path, error);
}

}  // namespace pq::app

// The settings the program keeps between runs, as a plain value, and their
// file (see settings_workbook.h for which cell holds what).
#pragma once

#include <QString>

#include "platform/workbook.h"
#include "session/settings_workbook.h"

namespace pq::app {

struct SessionSettings {
  bool found = false;         // the file was there and was read
  SettingsEntries entries{};  // address, port, baud and three unused entries
  int port_position = -1;     // the port box's entry, -1 for none
  QString device_title;
  QString export_folder;
  NetworkChoice network;
  Workbook book;  // the file as loaded: cells the program does not own are written back unchanged
};

// Reads the settings file. Without one, or with one that cannot be read
// (then *error says why), the defaults: no entries, the user's documents as
// export folder.
SessionSettings load_session_settings(const QString& path, QString* error);

// Writes the settings file atomically. With `keep_damaged`, the file that
// could not be read is first copied aside (see keep_damaged_copy); when that
// fails nothing is written. False with *error when nothing was written.
bool save_session_settings(const SessionSettings& settings, const QString& path, bool keep_damaged,
                           QString* error);

}  // namespace pq::app

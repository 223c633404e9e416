// The settings workbook "para.vts" beside the program: which cell holds which
// setting. Column 1 of the first sheet, every value as text:
//   row 10 the device title (written only), rows 20-25 the six link-settings
//   entries (address, port-list position, baud, three without meaning),
//   row 30 the export folder.
// Rows 40-43 hold the network choice (mode "1" for the network, host, port,
// framing "mbap" for a Modbus TCP gateway), which only this program reads: the rows above keep
// their meaning, and a file written here still opens as before elsewhere. Every other cell is kept
// as loaded and written back unchanged.
#pragma once

#include <QString>
#include <array>

#include "link/link_types.h"
#include "platform/workbook.h"

namespace pq::app {

inline constexpr int kRowDeviceTitle = 10;
inline constexpr int kRowFirstEntry = 20;  // entries 0-5 in rows 20-25
inline constexpr int kRowPortPosition = 21;
inline constexpr int kRowExportFolder = 30;
inline constexpr int kRowNetworkMode = 40;
inline constexpr int kRowNetworkHost = 41;
inline constexpr int kRowNetworkPort = 42;
inline constexpr int kRowNetworkFraming = 43;
// Row 60: the values the journal window's trend shows ("0,1,7"), this program's own.
inline constexpr int kRowJournalTrendValues = 60;
// Row 70: the language of the program's texts, "zh", "en", or empty for the
// system's; read once at the start.
inline constexpr int kRowLanguage = 70;

// Rows 20-25. In the file the port entry holds the port box's position; in
// use, the port number n of COMn.
struct SettingsEntries {
  int address = 0;
  int port = 0;
  int baud = 0;
  std::array<int, 3> spare{};  // rows 23-25, without meaning, read and never written
};

// "para.vts": beside the program, or in the user's configuration folder for an
// installed copy (platform/system/program_folders.h).
QString settings_file_path();
// The folder save dialogs propose before one is stored: the user's documents.
QString default_export_folder();

// Rows 20-25, each the numeric value of its text rounded to an integer (text
// that is not a number gives 0).
SettingsEntries read_entries(const Workbook& book);
QString read_export_folder(const Workbook& book);

// The network mode's choice: the mode, the converter's host and port as typed,
// and how it is spoken to (RTU through a transparent converter, or Modbus TCP).
struct NetworkChoice {
  bool network_mode = false;
  QString host = QStringLiteral("192.168.1.254");  // the converter's factory address
  QString port = QStringLiteral("30000");
  Framing framing = Framing::Rtu;
  bool operator==(const NetworkChoice&) const = default;
};
// Rows 40-43; an empty host or port row gives the default, a file without the
// framing row (written before it existed) RTU.
NetworkChoice read_network_choice(const Workbook& book);

struct SettingsToSave {
  QString device_title;
  SettingsEntries entries{};
  int port_position = -1;  // selected entry of the port box, -1 for none
  QString export_folder;
  NetworkChoice network;
};

// Rows 10, 20-22, 30 and 40-43; row 21 takes the port position, not the port number.
void write_settings(Workbook& book, const SettingsToSave& settings);

// "para.vts.damaged" beside `settings_path`.
QString damaged_copy_path(const QString& settings_path);
// Copies a settings file that could not be read to its damaged copy (replacing
// an older copy, atomically), so that saving new settings loses nothing. True
// when the copy is written or the file is gone; false with *error otherwise.
bool keep_damaged_copy(const QString& settings_path, QString* error);

}  // namespace pq::app

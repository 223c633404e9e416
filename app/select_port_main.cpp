// pqdesk_select_port SETTINGS_FILE COM<n>: makes pqdesk start with that port
// selected, by storing its position in today's port list in the settings
// workbook (row 21). The other settings in the file stay as they are.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "platform/system/serial_port_catalog.h"
#include "platform/vts_file.h"
#include "session/settings_workbook.h"

// Resolves the port name to its index in the current port list before it touches the workbook, so
// an unknown port leaves the file as it was. The workbook is then loaded, its empty cells filled,
// the index set and the whole book saved back. Wrong usage exits with 2, a failed step with 1.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: pqdesk_select_port SETTINGS_FILE COM<n>\n");
    return 2;
  }
  const QString path = args[1];
  // The comparison below is exact, so "com3" matches only once upper-cased.
  const QString name = args[2].toUpper();

  const std::vector<pq::SerialPortEntry> ports = pq::list_serial_ports();
  int position = -1;
  // Zero-based: with COM1, COM3 and COM7 listed, COM3 gives 1. A repeated name takes its last
  // place.
  for (int i = 0; i < int(ports.size()); ++i)
    if (ports[i].name() == name) position = i;
  if (position < 0) {
    std::fprintf(stderr, "pqdesk_select_port: %s is not in the port list\n", qPrintable(name));
    return 1;
  }

  pq::Workbook book;
  QString error;
  // A missing file is no error: the book starts empty. One that exists but fails to load ends the
  // run here, before the save could overwrite it.
  if (QFileInfo::exists(path) && !pq::load_vts(path, &book, &error)) {
    std::fprintf(stderr, "pqdesk_select_port: %s: %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }
  using namespace pq::app;
  // Defaults go into empty cells only, so values already stored survive.
  if (book.text(1, kRowFirstEntry, 1).isEmpty()) book.set_text(1, kRowFirstEntry, 1, "1");
  if (book.text(1, kRowFirstEntry + 2, 1).isEmpty())
    book.set_text(1, kRowFirstEntry + 2, 1, "9600");
  if (book.text(1, kRowExportFolder, 1).isEmpty())
    book.set_text(1, kRowExportFolder, 1, default_export_folder());
  book.set_text(1, kRowPortPosition, 1, QString::number(position));
  if (!pq::save_vts(book, path, &error)) {
    std::fprintf(stderr, "pqdesk_select_port: %s: %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }
  std::printf("%s selected (position %d) in %s\n", qPrintable(name), position, qPrintable(path));
  return 0;
}

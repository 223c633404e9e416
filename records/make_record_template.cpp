// Writes the record list's template, data.vts: the list as a download starts
// it (one sheet "记录", no rows). Run by the build; the program only reads it.
#include <QString>
#include <cstdio>

#include "platform/vts_file.h"
#include "records/record_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_record_template PATH\n", stderr);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  QString error;
  if (!pq::save_vts(pq::records::blank_record_list(), path, &error)) {
    std::fprintf(stderr, "make_record_template: %s: %s\n", argv[1], qPrintable(error));
    return 1;
  }
  return 0;
}

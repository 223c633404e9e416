// Reads an .xls file back through python3-xlrd (xls_dump.py), a reader we did
// not write, for cell-by-cell comparisons.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace pq::test {

struct XlsCell {
  int row = 0;  // from 0, as in the file
  int col = 0;
  QString kind;    // "text", "number", "error"
  QVariant value;  // QString for text and error, double for number
  QString format;  // number format code of the cell's XF
};

struct XlsSheet {
  QString name;
  int nrows = 0;
  int ncols = 0;
  int count = 0;               // non-empty cells
  QString sha256;              // digest mode only
  std::vector<XlsCell> cells;  // full mode only, in row order
};

struct XlsDump {
  bool ok = false;
  QString error;     // what went wrong when !ok (reader output included)
  QString warnings;  // what xlrd reported about a file it still read
  int fat_sectors = 0;
  int difat_sectors = 0;
  std::vector<XlsSheet> sheets;
};

XlsDump read_xls(const QString& path, bool digest = false);

// The digest xls_dump.py computes, built from the cells we expect it to find.
class CellDigest {
 public:
  void number(int row, int col, double value, const QString& format);
  void text(int row, int col, const QString& value, const QString& format);
  QString hex() const;

 private:
  void cell(int row, int col, char kind);
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

}  // namespace pq::test

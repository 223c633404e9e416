// Excel 2007+ files (.xlsx), through one writer for whole workbooks and for
// tables streamed row by row.
//
// Rows leave memory as the next one begins (libxlsxwriter's constant memory
// mode), so cells go out sheet by sheet, rows ascending. Text cells are
// strings, number cells carry their number formats turned into spreadsheet
// format codes (literals quoted: "00:" becomes 00":"), formatted empty cells
// are formatted blanks. NaN and infinities are written as the text "#NUM!",
// since the format has no number for them.
//
// Texts longer than 32767 characters, the most a cell holds, are cut; the
// file is still written and finishing succeeds with a note in *error, as the
// .xls writer does. So: false = nothing written (an existing file is
// untouched); true with an empty *error = everything written; true with a
// note = written, shortened.
//
// The file is written beside the target under a temporary name and renamed
// over it only when complete. Like the other writers (QSaveFile) it gets the
// mode of the file it replaces, or 0666 less the umask when it is new.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "platform/workbook.h"
#include "platform/write_stop.h"

namespace pq {

class XlsxFile {
 public:
  // Null with *error when the file cannot be started.
  static std::unique_ptr<XlsxFile> create(const QString& path, QString* error);
  // Not finished: the temporary file goes, the target stays as it was.
  ~XlsxFile();
  XlsxFile(const XlsxFile&) = delete;
  XlsxFile& operator=(const XlsxFile&) = delete;

  // A new sheet, named as Excel accepts it (see xls/sheet_names.h); the
  // cells written next go to it.
  bool add_sheet(const QString& name);
  // The id of a number format for the cells; 0 is general.
  int format(const QString& pattern);
  // Cells of the newest sheet, counted from 1, rows ascending. False once a
  // write failed (finish() then says why).
  bool write_text(int row, int col, const QString& text, int format = 0);
  bool write_number(int row, int col, double value, int format = 0);
  bool write_blank(int row, int col, int format);
  // Completes the file and puts it in place (see above for *error).
  bool finish(QString* error);

 private:
  struct Book;
  explicit XlsxFile(const QString& path);
  bool failed(int lxw_result);

  QString target_;
  std::unique_ptr<Book> book_;
  QHash<QString, int> format_ids_;  // by pattern
  QHash<QString, int> code_ids_;    // by spreadsheet format code, shared by patterns
  qint64 truncated_ = 0;
  int failure_ = 0;
};

// A whole workbook, every sheet with its name made acceptable exactly as in
// the .xls writer: "a/b" becomes "a_b", a repeated name gets "(2)". `stop`
// is asked between rows.
bool write_xlsx(const Workbook& workbook, const QString& path, QString* error,
                const WriteStop& stop = {});

}  // namespace pq

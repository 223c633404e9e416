// Writes a workbook as an Excel 97-2003 file (.xls): BIFF8 records in a
// compound document.
//
// Every sheet is written with its name made acceptable to Excel (see
// sheet_names.h), text cells through the shared string table, number cells
// with their number formats (one FORMAT and one cell XF per pattern used by a
// number), NaN and infinities as the error value #NUM!. Empty cells are not
// written, even when they carry a format.
//
// Excel 97-2003 holds 65536 rows, 256 columns and 32767 characters per cell.
// Cells beyond row 65536 are left out and longer texts are cut; the file is
// still written and the call succeeds, with a note in *error and the counts
// in *report. So: false = nothing written (an existing file is untouched);
// true with an empty *error = everything written; true with a note = written
// without what the format cannot hold.
//
// The file is written to a temporary file beside the target and renamed over
// it only when complete.
#pragma once

#include <QString>

#include "platform/write_stop.h"

namespace pq {

class Workbook;

struct XlsWriteReport {
  qint64 dropped_cells = 0;    // non-empty cells beyond row 65536 / column 256
  qint64 truncated_texts = 0;  // texts cut to 32767 characters
  qint64 general_cells = 0;    // numbers shown as General: more formats than Excel holds
  bool complete() const { return dropped_cells == 0 && truncated_texts == 0 && general_cells == 0; }
};

inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxColumns = 256;

// `stop` is asked between rows: true ends the write, changing nothing.
bool write_xls(const Workbook& wb, const QString& path, QString* error,
               XlsWriteReport* report = nullptr, const WriteStop& stop = {});

// The last row holding a cell, over all sheets, when it lies beyond
// kXlsMaxRows (an .xls file would lose the rows after 65536); else 0. For
// callers that refuse such a write instead of losing rows.
int xls_row_overflow(const Workbook& wb);

}  // namespace pq

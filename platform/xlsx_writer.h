// Writes a workbook as an Excel 2007+ file (.xlsx).
//
// Every sheet is written with its name, text cells as strings, number cells
// with their number formats turned into spreadsheet format codes (literals
// quoted: "00:" becomes 00":"), formatted empty cells inside the used area
// as formatted blanks. NaN and infinities are written as the text "#NUM!",
// since the format has no number for them.
//
// Sheet names that Excel would refuse are made acceptable exactly as in the
// .xls writer (see xls/sheet_names.h): "a/b" becomes "a_b", a repeated name
// gets "(2)".
// Texts longer than 32767 characters, the most a cell holds, are cut; the
// file is still written and the call succeeds with a note in *error. So:
// false = nothing written (an existing file is untouched); true with an
// empty *error = everything written; true with a note = written, shortened.
//
// The file is written beside the target under a temporary name and renamed
// over it only when complete. Like the other writers (QSaveFile) it gets the
// mode of the file it replaces, or 0666 less the umask when it is new.
#pragma once

#include <QString>

#include "platform/workbook.h"

namespace pq {

bool write_xlsx(const Workbook& workbook, const QString& path, QString* error);

}  // namespace pq

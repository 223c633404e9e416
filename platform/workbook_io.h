// Workbook files by type: the grid's "write workbook" and "load workbook".
#pragma once

#include <QString>

#include "platform/workbook.h"
#include "platform/write_stop.h"

namespace pq {

// The grid's file type codes: 11 an Excel 97-2003 workbook, 12 our own .vts.
enum class FileType { Unknown = 0, Excel97 = 11, Vts = 12, Xlsx, Csv };

// By extension, in any case: .xls, .vts, .xlsx, .csv; anything else Unknown.
FileType file_type_for_path(const QString& path);

// Writes the workbook as `type`. False with a description in *error when
// nothing could be written (an existing file is then unchanged). The Excel
// writers may succeed with a note in *error when the format could not hold
// everything (see xls_writer.h, xlsx_writer.h). `stop` is asked between rows
// of the .xls, .xlsx and .csv writers: true ends the write, changing nothing.
bool write_workbook(const Workbook& workbook, const QString& path, FileType type, QString* error,
                    const WriteStop& stop = {});

// Loads a .vts file (recognised by its content, whatever its name); on
// failure *out is unchanged and *error says why.
bool load_workbook(const QString& path, Workbook* out, QString* error);

}  // namespace pq

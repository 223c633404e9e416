// Writes one sheet of a workbook as CSV text (RFC 4180), UTF-8 with a byte
// order mark so that spreadsheet programs read the Chinese texts right.
//
// A CSV file holds one table, so one sheet is written: the first unless
// another is named. Each row of the used area (1 .. used_rows) becomes a line
// of its columns' shown texts (numbers through their formats, as the grid
// shows them), separated by commas and ended by CR LF. A field holding a
// comma, a double quote, a CR or an LF, or starting or ending with a space,
// is quoted, with its double quotes doubled.
//
// Written atomically: on failure an existing file is unchanged. `stop` is
// asked between rows: true ends the write, changing nothing.
#pragma once

#include <QString>

#include "platform/workbook.h"
#include "platform/write_stop.h"

namespace pq {

bool write_csv(const Workbook& workbook, const QString& path, QString* error, int sheet = 1,
               const WriteStop& stop = {});

// One CSV line (without its line end) from the fields.
QByteArray csv_line(const QStringList& fields);

}  // namespace pq

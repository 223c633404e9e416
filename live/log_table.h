// The log table: sheet "数据", headings in row 1, one row per poll from row 2.
// Shared by the main window and the headless patrol of pqlink, so that both
// write the same workbook.
#pragma once

#include "live/poll_result.h"
#include "platform/workbook.h"

namespace pq::live {

// Names the first sheet "数据" and writes the 27 headings into row 1.
void init_log_sheet(Workbook& book);
// Writes the cells of one poll into `row` (columns left empty stay untouched).
void write_log_row(Workbook& book, int row, const PollResult& result);
// Empties rows 2 to 65536, columns 1 to 27.
void clear_log(Workbook& book);

}  // namespace pq::live

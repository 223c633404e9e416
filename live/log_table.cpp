/*
 * Fills the first sheet of a workbook with headings and poll rows, and clears it again.
 */
#include "live/log_table.h"

#include "live/live_block.h"

namespace pq::live {

void init_log_sheet(Workbook& book) {
  book.set_sheet_name(1, log_sheet_name());
  for (int col = 1; col <= kLogColumns; ++col) book.set_text(1, 1, col, log_heading(col));
}

void write_log_row(Workbook& book, int row, const PollResult& result) {
  for (const CellText& cell : result.log_cells) book.set_text(1, row, cell.col, cell.text);
}

// Starts at row 2, so the headings survive a clear.
void clear_log(Workbook& book) { book.clear_range(1, 2, 1, kLogLastRow, kLogColumns); }

}  // namespace pq::live

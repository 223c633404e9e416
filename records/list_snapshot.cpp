/*
 * Copies one workbook into another cell by cell, down each column, then across the columns, then
 * on to the next sheet. The place reached stays in sheet_, column_ and row_ between calls of
 * step(), so the copy can pause at any cell. begin_sheet() fetches each sheet's extent and resets
 * the position before its cells are read.
 */
#include "records/list_snapshot.h"

#include <algorithm>

namespace pq::records {

WorkbookSnapshot::WorkbookSnapshot(const Workbook& source) : source_(source) {
  copy_.set_sheet_count(source_.sheet_count());
  begin_sheet();
}

void WorkbookSnapshot::begin_sheet() {
  if (done()) return;
  copy_.set_sheet_name(sheet_, source_.sheet_name(sheet_));
  if (source_.has_row_count(sheet_)) copy_.set_row_count(sheet_, source_.row_count(sheet_));
  // The used area is what the workbook writers write.
  rows_ = source_.used_rows(sheet_);
  columns_ = source_.used_columns(sheet_);
  column_ = 1;
  row_ = 1;
  // Format ids are mapped sheet by sheet. Id 0 maps to itself and is not written to the cells.
  format_ids_.assign(source_.format_count(sheet_), -1);
  if (!format_ids_.empty()) format_ids_[0] = 0;
}

bool WorkbookSnapshot::step(long long cells) {
  while (!done() && cells > 0) {
    const int s = sheet_;
    if (column_ > columns_) {
      ++sheet_;
      begin_sheet();
      continue;
    }
    // With 10 rows, row_ at 1 and 4 cells left, rows 1 to 4 are copied and the next call resumes
    // at row 5.
    const int last = static_cast<int>(std::min<long long>(rows_, row_ + cells - 1));
    for (int row = row_; row <= last; ++row) {
      const int format = source_.format_id(s, row, column_);
      switch (source_.kind(s, row, column_)) {
        case CellKind::Number:
          copy_.set_number(s, row, column_, source_.number(s, row, column_));
          break;
        case CellKind::Text:
          copy_.set_text(s, row, column_, source_.raw_text(s, row, column_));
          break;
        case CellKind::Empty:
          break;
      }
      if (format != 0) {
        int& mapped = format_ids_[format];
        if (mapped < 0) mapped = copy_.intern_format(s, source_.format_pattern(s, format));
        if (mapped >= 0) copy_.set_format_id(s, row, column_, mapped);
      }
    }
    cells -= last - row_ + 1;
    row_ = last + 1;
    if (row_ > rows_) {
      row_ = 1;
      ++column_;
      cells -= 1;  // an empty column costs a little too
    }
  }
  return done();
}

}  // namespace pq::records

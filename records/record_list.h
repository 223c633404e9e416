// The record list workbook, built the same way by the records window (on its
// grid) and by pqlink records (on a workbook it then exports): started from
// the template data.vts, filled block by block, its row count set at the end.
#pragma once

#include <QString>
#include <cmath>

#include "platform/workbook.h"
#include "records/record_block.h"

namespace pq::records {

// "data.vts" beside the program, or in the installed data folder
// (platform/system/program_folders.h).
QString record_template_path();

// One sheet "记录" and nothing else: the list when there is no template.
Workbook blank_record_list();

// Renames the template's sheet "记录" into the program's language, so that the
// window's tab and the exports read in it (the template itself stays as it is).
void translate_list_sheet_name(Workbook& book);

// The list as a download starts it: the template's workbook. A missing or
// unreadable template gives the blank list (never the previous rows), with
// the reason in *note when given; *note is emptied when the template loads.
// Its sheet is named in the program's language (translate_list_sheet_name).
Workbook start_record_list(const QString& template_path, QString* note = nullptr);

// The text a list value is written with: the layout's pattern.
QString value_text(RecordLayout layout, double value);

// Writes a block's records into rows block.first_row .. block.last_row():
// "?" into column 1 of a record whose checksum did not match (other column-1
// cells are left as they are), each value as the number of its column. A
// value that is not finite (NaN, +-Inf) leaves its cell empty.
// `Cells` has set_number(row, col, double) and set_text(row, col, QString)
// (SpreadsheetGrid, or SheetCells below).
template <typename Cells>
void write_record_rows(Cells& cells, const RecordBlock& block) {
  const int per_record = block.values_per_record();
  const QString mark = QString::fromUtf8(kChecksumMark);
  for (int r = 0; r < block.count; ++r) {
    const int row = block.first_row + r;
    if (block.bad(r)) cells.set_text(row, kChecksumColumn, mark);
    for (int i = 0; i < per_record; ++i) {
      const double value = block.value(r, i);
      if (std::isfinite(value)) cells.set_number(row, value_column(block.layout, i), value);
    }
  }
}

// The finish: the row count becomes `rows` when it is above 0 (a download of
// no record leaves the template's row count). `Cells` has set_row_count(int).
template <typename Cells>
void finish_record_list(Cells& cells, int rows) {
  if (rows > 0) cells.set_row_count(rows);
}

// A workbook sheet with the grid's cell calls, for write_record_rows.
class SheetCells {
 public:
  explicit SheetCells(Workbook& book, int sheet = 1) : book_(book), sheet_(sheet) {}
  void set_number(int row, int col, double value) { book_.set_number(sheet_, row, col, value); }
  void set_text(int row, int col, const QString& text) { book_.set_text(sheet_, row, col, text); }
  void set_row_count(int rows) { book_.set_row_count(sheet_, rows); }

 private:
  Workbook& book_;
  int sheet_;
};

}  // namespace pq::records

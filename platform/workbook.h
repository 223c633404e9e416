// The workbook behind every table of the program: sheets of cells, each cell
// empty, a text or a number with a number format. Rows, columns and sheets are
// counted from 1, as the grid shows them.
//
// Storage is compact: the record list holds up to 65536 x 137 numbers, so a
// cell is not an object of its own (about 10 bytes per written cell).
//
// Not thread-safe, not even for readers: text() caches parsed formats.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pq {

enum class CellKind : std::uint8_t { Empty, Text, Number };

class Sheet;

class Workbook {
 public:
  Workbook();  // one empty sheet named "Sheet1"
  ~Workbook();
  Workbook(const Workbook&);
  Workbook& operator=(const Workbook&);
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // Sheets
  int sheet_count() const;
  QString sheet_name(int sheet) const;
  void set_sheet_name(int sheet, const QString& name);
  int add_sheet(const QString& name);  // returns its number
  void set_sheet_count(int count);     // adds "SheetN" or drops sheets from the end

  // Extent of the used area of a sheet: the last row / column holding a cell
  // that is not empty, or the row count set explicitly (see set_row_count).
  int used_rows(int sheet) const;
  int used_columns(int sheet) const;
  int row_count(int sheet) const;    // the "used rows" the grid reports
  int filled_rows(int sheet) const;  // the last row holding a cell that is not empty
  void set_row_count(int sheet, int rows);
  // used_rows is the larger of the last non-empty row and the explicit row
  // count, so that writers walking 1..used_rows never drop a cell;
  // row_count is the explicit count when one is set, else the last
  // non-empty row. A negative count removes the explicit count.
  bool has_row_count(int sheet) const;

  // Cells
  CellKind kind(int sheet, int row, int col) const;
  double number(int sheet, int row, int col) const;     // 0 for text/empty
  QString text(int sheet, int row, int col) const;      // shown text (numbers through their format)
  QString raw_text(int sheet, int row, int col) const;  // the text of a text cell, else ""
  QString format(int sheet, int row, int col) const;    // number format pattern, "" = general

  void set_text(int sheet, int row, int col, const QString& text);  // "" empties the cell
  void set_number(int sheet, int row, int col, double value);
  void set_format(int sheet, int row, int col, const QString& pattern);
  void clear_cell(int sheet, int row, int col);  // contents only; the format stays
  // Empties every cell of the range (contents; formats stay).
  void clear_range(int sheet, int row1, int col1, int row2, int col2);

  // Number formats are interned per sheet as small ids; 0 is general. Ids
  // stay valid for the life of the sheet (the table only grows). For
  // writers and loaders that handle many cells.
  int format_id(int sheet, int row, int col) const;
  int format_count(int sheet) const;  // ids 0 .. format_count-1
  QString format_pattern(int sheet, int id) const;
  // -1 when the sheet already has kMaxFormats patterns; set_format then
  // leaves the cell's format as it was.
  int intern_format(int sheet, const QString& pattern);
  void set_format_id(int sheet, int row, int col, int id);

  // Calls visit(row, col, kind, format_id, number) for every cell of a sheet
  // that holds something or has a format other than general: column by
  // column, rows ascending within a column. number is 0 for text and empty
  // cells (use text() for a text cell).
  using CellVisitor =
      std::function<void(int row, int col, CellKind kind, int format_id, double number)>;
  void visit_cells(int sheet, const CellVisitor& visit) const;

  // Invalid sheets, rows or columns read as empty cells and are ignored by
  // the setters.
  bool has_sheet(int sheet) const { return sheet >= 1 && sheet <= sheet_count(); }
  static bool is_valid_cell(int row, int col) {
    return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxColumns;
  }

  // Limits of a sheet.
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxFormats = 16384;  // per sheet, general included

  // Approximate heap bytes held by the cells (for the memory benchmark).
  std::size_t memory_bytes() const;

 private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
};

}  // namespace pq

// The workbook behind every table of the program: sheets of cells, each cell
// empty, a text or a number with a number format. Rows, columns and sheets are
// counted from 1, as the grid shows them.
//
// Storage is compact: the record list holds up to 65536 x 137 numbers, so a
// cell is not an object of its own.
#pragma once

#include <QString>
#include <cstdint>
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
  int row_count(int sheet) const;  // the "used rows" the grid reports
  void set_row_count(int sheet, int rows);

  // Cells
  CellKind kind(int sheet, int row, int col) const;
  double number(int sheet, int row, int col) const;  // 0 for text/empty
  QString text(int sheet, int row, int col) const;   // shown text (numbers through their format)
  QString raw_text(int sheet, int row, int col) const;  // the text of a text cell, else ""
  QString format(int sheet, int row, int col) const;    // number format pattern, "" = general

  void set_text(int sheet, int row, int col, const QString& text);
  void set_number(int sheet, int row, int col, double value);
  void set_format(int sheet, int row, int col, const QString& pattern);
  void clear_cell(int sheet, int row, int col);  // contents only; the format stays
  // Empties every cell of the range (contents; formats stay).
  void clear_range(int sheet, int row1, int col1, int row2, int col2);

  // Limits of a sheet.
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 256;

  // Approximate heap bytes held by the cells (for the memory benchmark).
  std::size_t memory_bytes() const;

 private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
};

}  // namespace pq

// What the detail panel shows of one record-list row: its design-time labels,
// the cell each list column goes to with its number format, and the words for
// the standard and mode codes and the harmonic texts. GUI-free, so that the
// mapping is tested as a table.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "platform/workbook.h"

namespace pq::records {

// The panel's sheet: rows 1-32, columns 1-7.
inline constexpr int kPanelRows = 32;
inline constexpr int kPanelColumns = 7;

// Columns of the record list the panel reads (1 to 137).
inline constexpr int kListRowColumns = 137;

// One list row as the panel reads it: column c is cells[c - 1]. A cell that
// holds nothing is empty here; the panel then clears its own cell instead of
// showing 0 (rows past the last record, columns 28-136 of a small record).
struct ListRow {
  std::array<std::optional<double>, kListRowColumns> cells{};
  std::optional<double> at(int column) const { return cells[column - 1]; }
};

// Row `row` of `sheet` of the record list. A number cell gives its number; a
// text cell gives the number it reads as in full ("230.5"), else nothing
// ("?"); an empty cell nothing.
ListRow read_list_row(const Workbook& list, int sheet, int row);

struct PanelLabel {
  int row;
  int column;
  QString text;
};

// The labels the panel shows from the start.
const std::vector<PanelLabel>& panel_labels();

enum class PanelCellKind { Number, Text };

// A value cell of the panel and where it comes from.
struct PanelValueCell {
  int row;
  int column;
  int list_column;
  PanelCellKind kind;
  QString format;  // number cells: "0.00", "0.000###" or "" (general)
};

// Every value cell, in the order the panel fills them: the numbers, the
// standard (11, 1), the mode (10, 5), then voltage and current harmonics of
// orders 1 to 50.
const std::vector<PanelValueCell>& panel_value_cells();

// A panel sheet with the labels and the value cells' number formats.
Workbook design_panel_sheet();

// 0 or below "IEC", above 0 "CSA".
QString standard_text(double code);
// Exactly 0, 1, 2, 3: "RMS", "AC", "DC", "V-MEAN"; anything else "".
QString mode_text(double code);
// "01:100.00" for order 1 and 100: the order as "00:", the value as "######0.00".
QString harmonic_text(int order, double value);

// What one value cell shows for `row`: a number, a text, or nothing (an empty
// list cell clears the panel cell).
struct PanelCellValue {
  std::optional<double> number;  // set for number cells holding a value
  QString text;                  // text cells; empty clears the cell
};
PanelCellValue panel_cell_value(const PanelValueCell& cell, const ListRow& row);

// Writes the record into the panel workbook (sheet 1), cell by cell.
void show_record(Workbook& panel, const ListRow& row);

}  // namespace pq::records

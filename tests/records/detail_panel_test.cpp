// The detail panel: where each list column lands, how it is shown (two
// decimals, three to six, general), the standard and mode words, the
// harmonic texts, and empty list cells clearing what an earlier record left.
#include "records/detail_panel.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/grid/spreadsheet_grid.h"
#include "records/detail_panel_cells.h"

namespace pq::records {
namespace {

// A list row with `values` set (column -> value) and every other cell empty.
ListRow row_with(std::initializer_list<std::pair<int, double>> values) {
  ListRow row;
  // List columns count from 1 and the cells from 0, so column 137 is cells[136]. Columns must lie
  // between 1 and kListRowColumns.
  for (const auto& [column, value] : values) row.cells[column - 1] = value;
  return row;
}

// One list value and the panel cell where it must appear. All row and column numbers count from 1,
// and shown is the exact text, with an empty string for a cell that stays blank.
struct ShownCase {
  const char* what;
  int list_column;
  double value;
  int panel_row;
  int panel_column;
  const char* shown;
};

class DetailPanelShows : public ::testing::TestWithParam<ShownCase> {};

// Each case gets its own panel and a row with a single filled cell, so the text found can come
// only from that value and not from an earlier case.
TEST_P(DetailPanelShows, TheListValueInItsCellAndFormat) {
  const ShownCase& c = GetParam();
  DetailPanel panel;
  panel.show_row(row_with({{c.list_column, c.value}}));
  EXPECT_EQ(panel.text(c.panel_row, c.panel_column), QString::fromUtf8(c.shown)) << c.what;
}

// Harmonics run six to a row from column 2. Voltage harmonic n comes from list column 36 + n and
// current harmonic n from 86 + n; their blocks start at panel rows 14 and 24. For current harmonic
// 17, (17 - 1) / 6 is 2 remainder 4, giving list column 103, row 26, column 6. The number before
// the colon has two digits. The standard reads IEC for zero and below, while the mode needs an
// exact 0, 1, 2 or 3, so 1.5 stays blank instead of being cut to 1. List columns 1, 8, 32 and 36
// have no case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailPanelShows,
    ::testing::Values(
        ShownCase{"voltage, two decimals", 2, 230.4567, 2, 3, "230.46"},
        ShownCase{"current, three decimals at least", 3, 1.5, 2, 5, "1.500"},
        ShownCase{"current, six decimals at most", 3, 0.12345678, 2, 5, "0.123457"},
        ShownCase{"active power", 4, 345.25, 2, 7, "345.250"},
        ShownCase{"reactive power", 5, -12.0, 3, 3, "-12.000"},
        ShownCase{"apparent power", 6, 400.1, 3, 5, "400.100"},
        ShownCase{"power factor", 7, 0.98765, 3, 7, "0.99"},
        ShownCase{"voltage frequency", 9, 49.987, 4, 3, "49.99"},
        ShownCase{"current frequency", 10, 50.0, 5, 3, "50.00"},
        ShownCase{"voltage peak +", 11, 325.0, 4, 5, "325.00"},
        ShownCase{"voltage peak -", 12, -325.0, 5, 5, "-325.00"},
        ShownCase{"current peak +", 13, 7.0712, 4, 7, "7.0712"},
        ShownCase{"current peak -", 14, -7.07, 5, 7, "-7.070"},
        ShownCase{"power peak +", 15, 1000.0, 6, 3, "1000.00"},
        ShownCase{"power peak -", 16, -3.0, 7, 3, "-3.00"},
        ShownCase{"voltage crest factor", 17, 1.414, 6, 7, "1.41"},
        ShownCase{"current crest factor", 18, 1.5, 7, 7, "1.50"},
        ShownCase{"THD-U", 19, 2.345, 6, 5, "2.35"}, ShownCase{"THD-I", 20, 10.0, 7, 5, "10.00"},
        ShownCase{"integration time, general", 21, 3600.0, 10, 3, "3600"},
        ShownCase{"integration time with decimals", 21, 12.375, 10, 3, "12.375"},
        ShownCase{"total energy", 22, 1234.5, 8, 3, "1234.50"},
        ShownCase{"positive energy", 23, 1.0, 8, 5, "1.00"},
        ShownCase{"negative energy", 24, 2.0, 8, 7, "2.00"},
        ShownCase{"total ampere hours", 25, 3.0, 9, 3, "3.00"},
        ShownCase{"positive ampere hours", 26, 4.0, 9, 5, "4.00"},
        ShownCase{"negative ampere hours", 27, 5.0, 9, 7, "5.00"},
        ShownCase{"standard 1", 28, 1.0, 11, 1, "CSA"},
        ShownCase{"standard 0", 28, 0.0, 11, 1, "IEC"},
        ShownCase{"standard negative", 28, -2.0, 11, 1, "IEC"},
        ShownCase{"mode 0", 137, 0.0, 10, 5, "RMS"}, ShownCase{"mode 1", 137, 1.0, 10, 5, "AC"},
        ShownCase{"mode 2", 137, 2.0, 10, 5, "DC"}, ShownCase{"mode 3", 137, 3.0, 10, 5, "V-MEAN"},
        ShownCase{"mode 4 shows nothing", 137, 4.0, 10, 5, ""},
        ShownCase{"mode 1.5 shows nothing", 137, 1.5, 10, 5, ""},
        ShownCase{"THDu, general", 29, 3.25, 13, 3, "3.25"},
        ShownCase{"fundamental voltage", 30, 229.5, 13, 5, "229.5"},
        ShownCase{"voltage", 31, 230.0, 13, 7, "230"}, ShownCase{"THDi", 33, 12.5, 23, 3, "12.5"},
        ShownCase{"fundamental current", 34, 4.875, 23, 5, "4.875"},
        ShownCase{"current", 35, 5.0, 23, 7, "5"},
        ShownCase{"voltage harmonic 1", 37, 100.0, 14, 2, "01:100.00"},
        ShownCase{"voltage harmonic 7", 43, 0.35, 15, 2, "07:0.35"},
        ShownCase{"voltage harmonic 50", 86, 0.004, 22, 3, "50:0.00"},
        ShownCase{"current harmonic 1", 87, 100.0, 24, 2, "01:100.00"},
        ShownCase{"current harmonic 17", 103, 0.35, 26, 6, "17:0.35"},
        ShownCase{"current harmonic 50", 136, 1234.567, 32, 3, "50:1234.57"}));

TEST(DetailPanel, StartsWithItsLabelsAndEmptyValueCells) {
  DetailPanel panel;
  EXPECT_EQ(panel.objectName(), "F1Book2");
  // Label texts are compared character by character: some end in an ASCII colon, some in a
  // full-width one, and the heading in row 12 has trailing spaces.
  EXPECT_EQ(panel.text(2, 1), "电压(V):");
  EXPECT_EQ(panel.text(2, 6), "功率(W)");
  EXPECT_EQ(panel.text(10, 4), "特殊信息:");
  EXPECT_EQ(panel.text(12, 1), "1~~50次谐波数据 %   ");
  EXPECT_EQ(panel.text(13, 2), "THDu：");
  EXPECT_EQ(panel.text(23, 6), "电流：");
  // No row has been shown yet, so a value cell with text here would have come from the
  // constructor.
  for (const PanelValueCell& cell : panel_value_cells())
    EXPECT_TRUE(panel.text(cell.row, cell.column).isEmpty()) << cell.row << "," << cell.column;
  // Every value cell is one of its own: none overwrites a label or another value.
  std::set<std::pair<int, int>> used;
  // The label positions go in first. A value cell landing on a label or on an earlier value then
  // makes insert return false, which fails the check below and names the cell.
  for (const PanelLabel& label : panel_labels()) used.insert({label.row, label.column});
  for (const PanelValueCell& cell : panel_value_cells())
    EXPECT_TRUE(used.insert({cell.row, cell.column}).second) << cell.row << "," << cell.column;
  // 33 single values, plus 50 voltage and 50 current harmonics.
  EXPECT_EQ(panel_value_cells().size(), 33u + 100u);
}

TEST(DetailPanel, AnEmptyListCellClearsItsPanelCellInsteadOfShowingZero) {
  DetailPanel panel;
  ListRow full;
  // Filling every column puts text into the value cells first, so the blanks expected later prove
  // clearing and not merely cells that were never written.
  for (int column = 1; column <= kListRowColumns; ++column) full.cells[column - 1] = 1.0;
  panel.show_row(full);
  ASSERT_EQ(panel.text(2, 3), "1.00");
  ASSERT_EQ(panel.text(11, 1), "CSA");
  ASSERT_EQ(panel.text(10, 5), "AC");
  ASSERT_EQ(panel.text(32, 3), "50:1.00");

  // A small-layout record: columns 2-27 and 137 only.
  ListRow small;
  for (int column = 2; column <= 27; ++column) small.cells[column - 1] = 2.0;
  // Column 137, the mode. This zero is a value that is present and must read RMS, unlike an empty
  // cell.
  small.cells[136] = 0.0;
  panel.show_row(small);
  EXPECT_EQ(panel.text(2, 3), "2.00");
  EXPECT_EQ(panel.text(10, 5), "RMS");
  // Blank and not IEC, which is what a missing standard code would show if it were read as 0.
  EXPECT_EQ(panel.text(11, 1), "");
  EXPECT_EQ(panel.text(13, 3), "");
  // The harmonic's number goes with its value: no bare 01: is left behind.
  EXPECT_EQ(panel.text(14, 2), "");
  EXPECT_EQ(panel.text(32, 3), "");

  // A row past the last record: every value cell empty, labels kept.
  panel.show_row(ListRow{});
  // The panel's own list of value cells drives the check, so a cell added there is covered without
  // a change here.
  for (const PanelValueCell& cell : panel_value_cells())
    EXPECT_EQ(panel.text(cell.row, cell.column), "") << cell.row << "," << cell.column;
  EXPECT_EQ(panel.text(2, 1), "电压(V):");
  // The formats stay with the cells.
  panel.show_row(row_with({{2, 7.0}, {3, 7.0}}));
  // The general format would show a plain 7, so the two and three decimals prove that clearing a
  // cell does not reset its format.
  EXPECT_EQ(panel.text(2, 3), "7.00");
  EXPECT_EQ(panel.text(2, 5), "7.000");
}

TEST(DetailPanel, ReadsAListRowOfAGrid) {
  SpreadsheetGrid list;
  // The mark that write_record_rows puts on a record with a bad checksum; the values of such a row
  // are still shown.
  list.set_text(3, 1, "?");
  list.set_number(3, 2, 231.5);
  list.set_text(3, 3, "4.25");  // a number held as text reads as the number
  list.set_text(3, 4, "n/a");   // a text that is no number shows nothing
  list.set_number(3, 137, 2);
  // Column 37 is voltage harmonic 1, which lands in the first harmonic cell, row 14, column 2.
  list.set_number(3, 37, 99.5);
  DetailPanel panel;
  panel.show_list_row(list, 3);
  EXPECT_EQ(panel.text(2, 3), "231.50");
  EXPECT_EQ(panel.text(2, 5), "4.250");
  // Text that does not parse is treated like an empty cell, so the power is blank and not 0.000.
  EXPECT_EQ(panel.text(2, 7), "");
  EXPECT_EQ(panel.text(10, 5), "DC");
  EXPECT_EQ(panel.text(14, 2), "01:99.50");
  EXPECT_EQ(panel.text(11, 1), "");  // no standard code in the row
}

}  // namespace
}  // namespace pq::records

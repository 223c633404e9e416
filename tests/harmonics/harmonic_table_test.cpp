// Which cell of the harmonic table holds which text, and what the charts plot.
#include "harmonics/harmonic_table.h"

#include <gtest/gtest.h>

namespace pq::harmonics {
namespace {

// The functions take a channel and an index from 0, while rows and columns count from 1. Orders
// fill six columns and samples three, so the cases sit on the first cell, on a line break and on
// the last cell.
TEST(HarmonicTable, CellsOfOrdersAndSamples) {
  struct Case {
    const char* name;
    CellPosition at;
    int row, column;
  };
  // Current order 49 has index 48: row 48 / 6 + 13 = 21, column 48 % 6 + 2 = 2. Current sample 999
  // falls in row 999 / 3 + 23 = 356, in the first current column, 5.
  const Case cases[] = {
      {"voltage order 1", harmonic_cell(0, 0), 3, 2},
      {"voltage order 7", harmonic_cell(0, 6), 4, 2},
      {"voltage order 50", harmonic_cell(0, 49), 11, 3},
      {"current order 49", harmonic_cell(1, 48), 21, 2},
      {"current order 50", harmonic_cell(1, 49), 21, 3},
      {"voltage sample 0", sample_cell(0, 0), 23, 2},
      {"voltage sample 2", sample_cell(0, 2), 23, 4},
      {"current sample 0", sample_cell(1, 0), 23, 5},
      {"current sample 999", sample_cell(1, 999), 356, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.at.row, c.row);
    EXPECT_EQ(c.at.column, c.column);
  }
}

TEST(HarmonicTable, ValueTexts) {
  EXPECT_EQ(harmonic_text(0, 2.5), QStringLiteral("01:2.50"));
  EXPECT_EQ(harmonic_text(2, 2.5749), QStringLiteral("03:2.57"));
  EXPECT_EQ(harmonic_text(49, 0.004), QStringLiteral("50:0.00"));
  EXPECT_EQ(sample_text(0, -311.254), QStringLiteral("001:-311.25"));
  EXPECT_EQ(sample_text(999, 12.3), QStringLiteral("1000:12.30"));
  // A value that rounds to zero from below loses its sign.
  EXPECT_EQ(sample_text(5, -0.001), QStringLiteral("006:0.00"));

  HarmonicSummary s;
  // The six values are in the order of the cells below. The formats differ: percentages and
  // voltages have two decimals, the currents three, so 0.0456 becomes "0.046".
  s.values = {3, 230.456, 231.5, 12.25, 0.0456, 1.2};
  const std::vector<CellText> expected = {
      {2, 3, QStringLiteral("3.00%")},  {2, 5, QStringLiteral("230.46")},
      {2, 7, QStringLiteral("231.50")}, {12, 3, QStringLiteral("12.25%")},
      {12, 5, QStringLiteral("0.046")}, {12, 7, QStringLiteral("1.200")},
  };
  EXPECT_EQ(summary_cells(s), expected);
}

TEST(HarmonicTable, PlottedValueIsTheShownValue) {
  EXPECT_FLOAT_EQ(plotted_value(3.14159), 3.14f);
  EXPECT_FLOAT_EQ(plotted_value(-12.345), -12.35f);  // half away from zero, as the cell
  EXPECT_FLOAT_EQ(plotted_value(2048), 2048.0f);
  // These values lie near a rounding boundary or round to zero. They are compared with the cell's
  // own text, not with a literal, because chart and table must agree whichever way they round.
  // mid(4) cuts off "001:".
  for (double v : {0.125, 1.005, 229.995, -0.004})
    EXPECT_EQ(QString::number(plotted_value(v), 'f', 2), sample_text(0, v).mid(4)) << v;
}

TEST(HarmonicTable, InitialSheetHasLabelsAndNumbers) {
  const Workbook book = make_harmonic_workbook();
  EXPECT_EQ(book.sheet_count(), 1);
  EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("1~~50次谐波数据 %   "));
  EXPECT_EQ(book.text(1, 12, 4), QStringLiteral("基波电流："));
  EXPECT_EQ(book.text(1, 4, 2), QStringLiteral("07:   "));
  EXPECT_EQ(book.text(1, 21, 3), QStringLiteral("50:   "));
  EXPECT_EQ(book.text(1, 21, 4), QString());
  // Sample 12 has n = 11: row 11 / 3 + 23 = 26, column 11 % 3 + 2 = 4.
  EXPECT_EQ(book.text(1, 26, 4), QStringLiteral("012:   "));
  EXPECT_EQ(book.text(1, 356, 5), QStringLiteral("1000:   "));
  EXPECT_EQ(book.text(1, 356, 6), QString());
  EXPECT_EQ(book.text(1, 2, 3), QString());  // summary cells stay empty
  // The last row belongs to sample 1000 and column 7 is the third current column.
  EXPECT_EQ(book.used_rows(1), 356);
  EXPECT_EQ(book.used_columns(1), 7);
}

}  // namespace
}  // namespace pq::harmonics

/*
 * Pins down the behaviour of pq::Workbook, the in-memory model of sheets and cells addressed by
 * sheet, row and column from 1. The tests follow content, formats and extent through writes,
 * overwrites, clears and copies, using the text, number, kind and format accessors to look at the
 * same cell from different sides. The last ones fill large tables and bound the memory used per
 * cell.
 */
#include "platform/workbook.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using pq::CellKind;
using pq::Workbook;

TEST(Workbook, StartsWithOneEmptySheet) {
  Workbook wb;
  EXPECT_EQ(wb.sheet_count(), 1);
  EXPECT_EQ(wb.sheet_name(1), "Sheet1");
  EXPECT_EQ(wb.used_rows(1), 0);
  EXPECT_EQ(wb.used_columns(1), 0);
  EXPECT_EQ(wb.row_count(1), 0);
  EXPECT_EQ(wb.kind(1, 1, 1), CellKind::Empty);
  EXPECT_EQ(wb.text(1, 1, 1), "");
}

TEST(Workbook, SheetsAreAddedNamedAndDropped) {
  Workbook wb;
  EXPECT_EQ(wb.add_sheet("记录"), 2);
  // Growing adds sheets named after their position, so the third becomes Sheet3 although the
  // second has a name of its own.
  wb.set_sheet_count(4);
  ASSERT_EQ(wb.sheet_count(), 4);
  EXPECT_EQ(wb.sheet_name(2), "记录");
  EXPECT_EQ(wb.sheet_name(3), "Sheet3");
  EXPECT_EQ(wb.sheet_name(4), "Sheet4");
  wb.set_text(2, 1, 1, "keep");
  // Shrinking drops sheets from the end; those that remain keep their content.
  wb.set_sheet_count(2);
  EXPECT_EQ(wb.sheet_count(), 2);
  EXPECT_EQ(wb.text(2, 1, 1), "keep");
  wb.set_sheet_count(0);  // never fewer than one sheet
  EXPECT_EQ(wb.sheet_count(), 1);
  wb.set_sheet_name(1, "谐波");
  EXPECT_EQ(wb.sheet_name(1), "谐波");
}

TEST(Workbook, CellsHoldTextOrNumbersShownThroughTheirFormat) {
  Workbook wb;
  wb.set_text(1, 2, 3, "电压(V):");
  wb.set_number(1, 2, 4, 229.996);
  wb.set_format(1, 2, 4, "######0.00");
  wb.set_number(1, 2, 5, 0.5);  // general

  EXPECT_EQ(wb.kind(1, 2, 3), CellKind::Text);
  EXPECT_EQ(wb.text(1, 2, 3), "电压(V):");
  EXPECT_EQ(wb.raw_text(1, 2, 3), "电压(V):");
  // A text cell reads as 0 through number(), and a number cell reads as empty through raw_text().
  // Callers tell these from a real 0 or an empty cell by kind().
  EXPECT_EQ(wb.number(1, 2, 3), 0);

  EXPECT_EQ(wb.kind(1, 2, 4), CellKind::Number);
  EXPECT_DOUBLE_EQ(wb.number(1, 2, 4), 229.996);
  // The format rounds what is shown, 229.996 to 230.00, while number() still returns the stored
  // value.
  EXPECT_EQ(wb.text(1, 2, 4), "230.00");
  EXPECT_EQ(wb.raw_text(1, 2, 4), "");
  EXPECT_EQ(wb.format(1, 2, 4), "######0.00");
  EXPECT_EQ(wb.text(1, 2, 5), "0.5");
  EXPECT_EQ(wb.format(1, 2, 5), "");
}

TEST(Workbook, FormatsSurviveContentChangesAndClearing) {
  Workbook wb;
  wb.set_format(1, 5, 2, "00:");  // formatted before anything is written
  EXPECT_EQ(wb.kind(1, 5, 2), CellKind::Empty);
  wb.set_number(1, 5, 2, 7);
  EXPECT_EQ(wb.text(1, 5, 2), "07:");
  wb.set_text(1, 5, 2, "x");
  // The pattern applies to numbers alone: a text is shown unchanged, but the format stays with the
  // cell and acts again on the next number.
  EXPECT_EQ(wb.text(1, 5, 2), "x");
  EXPECT_EQ(wb.format(1, 5, 2), "00:");
  wb.clear_cell(1, 5, 2);
  EXPECT_EQ(wb.kind(1, 5, 2), CellKind::Empty);
  EXPECT_EQ(wb.format(1, 5, 2), "00:");
  wb.set_number(1, 5, 2, 3);
  EXPECT_EQ(wb.text(1, 5, 2), "03:");
  // "General" stands for no format, so it removes the pattern and reads back as an empty string.
  wb.set_format(1, 5, 2, "General");
  EXPECT_EQ(wb.format(1, 5, 2), "");
  EXPECT_EQ(wb.text(1, 5, 2), "3");
}

TEST(Workbook, TextSlotsAreReusedAndNeverMixedUp) {
  Workbook wb;
  for (int r = 1; r <= 100; ++r) wb.set_text(1, r, 1, QString("t%1").arg(r));
  for (int r = 1; r <= 100; r += 2) wb.set_number(1, r, 1, r);  // frees every odd text
  // Fifty new texts follow the fifty just freed. If a freed slot were still tied to its old cell,
  // or one in use were handed out again, the loop below would find a wrong text.
  for (int r = 1; r <= 100; r += 2) wb.set_text(1, r, 2, QString("u%1").arg(r));
  for (int r = 1; r <= 100; ++r) {
    if (r % 2) {
      EXPECT_EQ(wb.text(1, r, 1), QString::number(r));
      EXPECT_EQ(wb.text(1, r, 2), QString("u%1").arg(r));
    } else {
      EXPECT_EQ(wb.text(1, r, 1), QString("t%1").arg(r));
    }
  }
  wb.set_text(1, 2, 1, "");  // an empty text empties the cell
  EXPECT_EQ(wb.kind(1, 2, 1), CellKind::Empty);
}

TEST(Workbook, ExtentFollowsWritesAndClears) {
  Workbook wb;
  wb.set_number(1, 3000, 7, 1);
  wb.set_text(1, 10, 137, "last column");
  EXPECT_EQ(wb.used_rows(1), 3000);
  EXPECT_EQ(wb.used_columns(1), 137);
  EXPECT_EQ(wb.row_count(1), 3000);
  // Clearing the lowest filled cell moves the extent back to the next one, row 10.
  wb.clear_cell(1, 3000, 7);
  EXPECT_EQ(wb.used_rows(1), 10);
  wb.set_format(1, 5000, 200, "0.00");  // a format alone does not extend the used area
  EXPECT_EQ(wb.used_rows(1), 10);
  EXPECT_EQ(wb.used_columns(1), 137);
  wb.clear_range(1, 1, 1, 20, 256);
  EXPECT_EQ(wb.used_rows(1), 0);
  EXPECT_EQ(wb.used_columns(1), 0);
}

TEST(Workbook, ExplicitRowCount) {
  Workbook wb;
  for (int r = 1; r <= 40; ++r) wb.set_number(1, r, 2, r);
  wb.set_row_count(1, 25);
  EXPECT_TRUE(wb.has_row_count(1));
  EXPECT_EQ(wb.row_count(1), 25);
  // The used rows are the larger of the explicit count and the last filled row: a count of 25
  // leaves 40, and one of 100 raises it to 100.
  EXPECT_EQ(wb.used_rows(1), 40);  // writers still reach every cell
  wb.set_row_count(1, 100);
  EXPECT_EQ(wb.row_count(1), 100);
  EXPECT_EQ(wb.used_rows(1), 100);
  // -1 removes the explicit count, and row_count() follows the content again.
  wb.set_row_count(1, -1);
  EXPECT_FALSE(wb.has_row_count(1));
  EXPECT_EQ(wb.row_count(1), 40);
}

TEST(Workbook, ClearRangeEmptiesExactlyTheRange) {
  Workbook wb;
  for (int r = 1; r <= 2100; ++r)
    for (int c = 1; c <= 5; ++c) wb.set_number(1, r, c, r * 10 + c);
  // A text among the numbers makes the range clear both kinds of content; writing to the same cell
  // later checks that it is still usable.
  wb.set_text(1, 1500, 3, "文字");
  wb.clear_range(1, 2050, 4, 1000, 2);  // corners in either order, across chunk borders
  for (int r : {999, 1000, 1500, 2050, 2051}) {
    for (int c = 1; c <= 5; ++c) {
      // The range after sorting its corners is rows 1000 to 2050 and columns 2 to 4; the sampled
      // rows include the neighbours 999 and 2051, which must keep their numbers.
      const bool inside = r >= 1000 && r <= 2050 && c >= 2 && c <= 4;
      EXPECT_EQ(wb.kind(1, r, c), inside ? CellKind::Empty : CellKind::Number) << r << "," << c;
    }
  }
  wb.set_text(1, 1500, 3, "again");
  EXPECT_EQ(wb.text(1, 1500, 3), "again");
  wb.clear_range(1, -5, -5, 5000000, 5000);  // out-of-range corners are clamped
  EXPECT_EQ(wb.used_rows(1), 0);
}

TEST(Workbook, InvalidAddressesReadEmptyAndAreIgnored) {
  Workbook wb;
  // Writes to row 0, column 0, one past either limit, or a sheet that doesn't exist are dropped
  // silently, and don't extend the used area or add a sheet.
  wb.set_number(1, 0, 1, 1);
  wb.set_number(1, 1, 0, 1);
  wb.set_number(1, Workbook::kMaxRows + 1, 1, 1);
  wb.set_number(1, 1, Workbook::kMaxColumns + 1, 1);
  wb.set_text(2, 1, 1, "no sheet 2");
  wb.set_format(0, 1, 1, "0.00");
  EXPECT_EQ(wb.used_rows(1), 0);
  EXPECT_EQ(wb.used_columns(1), 0);
  EXPECT_EQ(wb.kind(2, 1, 1), CellKind::Empty);
  EXPECT_EQ(wb.text(0, 1, 1), "");
  EXPECT_EQ(wb.number(1, -1, 1), 0);
  EXPECT_EQ(wb.sheet_name(9), "");
  wb.set_number(1, Workbook::kMaxRows, Workbook::kMaxColumns, 9);  // the far corner works
  EXPECT_EQ(wb.number(1, Workbook::kMaxRows, Workbook::kMaxColumns), 9);
}

TEST(Workbook, CopiesAreIndependent) {
  Workbook a;
  a.set_text(1, 1, 1, "a");
  a.set_number(1, 2, 2, 2);
  a.set_format(1, 2, 2, "0.00");
  Workbook b = a;
  // Both a text and a number change in the copy, so shared storage of either kind would show up in
  // a.
  b.set_text(1, 1, 1, "b");
  b.set_number(1, 2, 2, 3);
  b.add_sheet("more");
  EXPECT_EQ(a.text(1, 1, 1), "a");
  EXPECT_EQ(a.text(1, 2, 2), "2.00");
  EXPECT_EQ(a.sheet_count(), 1);
  EXPECT_EQ(b.text(1, 2, 2), "3.00");
  Workbook c;
  c = b;
  // The target already holds two sheets from b, which the move must replace. a isn't read after
  // this.
  c = std::move(a);
  EXPECT_EQ(c.text(1, 1, 1), "a");
  EXPECT_EQ(b.sheet_count(), 2);
}

TEST(Workbook, FormatIdsAreInternedPerSheet) {
  Workbook wb;
  const int id = wb.intern_format(1, "######0.00");
  // Id 0 is reserved for "General", so a real pattern gets a positive id, and the same pattern
  // gives the same id again.
  EXPECT_GT(id, 0);
  EXPECT_EQ(wb.intern_format(1, "######0.00"), id);
  EXPECT_EQ(wb.intern_format(1, "General"), 0);
  EXPECT_EQ(wb.format_pattern(1, id), "######0.00");
  wb.set_format_id(1, 4, 4, id);
  wb.set_number(1, 4, 4, 1);
  EXPECT_EQ(wb.format_id(1, 4, 4), id);
  EXPECT_EQ(wb.text(1, 4, 4), "1.00");
  wb.set_format_id(1, 4, 4, 999);  // unknown id: ignored
  EXPECT_EQ(wb.format_id(1, 4, 4), id);
}

TEST(Workbook, FullRecordListStaysCompact) {
  Workbook wb;
  for (int r = 1; r <= 65536; ++r)
    for (int c = 1; c <= 137; ++c) wb.set_number(1, r, c, r + c / 1000.0);
  EXPECT_EQ(wb.used_rows(1), 65536);
  EXPECT_EQ(wb.used_columns(1), 137);
  EXPECT_DOUBLE_EQ(wb.number(1, 65536, 137), 65536.137);
  // The table has 65536 x 137 = 8978432 cells, so the limit of 12 bytes each allows about 108 MB
  // in total.
  const double per_cell = static_cast<double>(wb.memory_bytes()) / (65536.0 * 137);
  EXPECT_LT(per_cell, 12.0);
}

TEST(Workbook, EveryTextReadsBackWhateverItsLengthAndCharacters) {
  // Short texts of digits and number, date and time signs are kept in the
  // cell itself, others in the text store; a cell moves between the two.
  const QStringList texts{"12-15 14:14:38",
                          "230.00",
                          "-1.50",
                          "0",
                          " ",
                          "+1 2:3",
                          "1234567890123456",
                          "12345678901234567",
                          "1.2E+05",
                          "电压(V):",
                          "00:00:00",
                          "0123456789.-: +",
                          "9 9",
                          "t1",
                          "-"};
  Workbook wb;
  wb.set_format(1, 1, 1, "00:");
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < texts.size(); ++i) {
      // Every text over every other one in the same cell.
      for (const QString& before : texts) {
        // With 15 texts this covers 225 ordered pairs a round, including a text over itself, so
        // both directions between the two kinds of storage are taken.
        wb.set_text(1, 1, 1, before);
        wb.set_text(1, 1, 1, texts[i]);
        ASSERT_EQ(wb.text(1, 1, 1), texts[i]) << before.toStdString();
        EXPECT_EQ(wb.raw_text(1, 1, 1), texts[i]);
        EXPECT_EQ(wb.kind(1, 1, 1), CellKind::Text);
        // Even a text that looks like a number, such as "230.00", isn't converted.
        EXPECT_EQ(wb.number(1, 1, 1), 0);
        EXPECT_EQ(wb.format(1, 1, 1), "00:") << "the format stays";
      }
      // In the first round the format arrives after the text; in the second the text is written to
      // a cell that has both already.
      wb.set_text(1, 2 + i, 2, texts[i]);
      wb.set_format(1, 2 + i, 2, "0.0");
    }
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(wb.text(1, 2 + i, 2), texts[i]) << "a format set later keeps the text";
    EXPECT_EQ(wb.format(1, 2 + i, 2), "0.0");
  }
  const Workbook copy(wb);
  // Overwriting and clearing after the copy was made shows that the copy owns its texts. Cell (1,
  // 1) of the copy still holds "-", the last text written there.
  wb.set_number(1, 1, 1, 7);
  EXPECT_EQ(wb.text(1, 1, 1), "07:");
  wb.clear_range(1, 2, 2, 3, 2);
  EXPECT_EQ(wb.kind(1, 2, 2), CellKind::Empty);
  EXPECT_EQ(copy.text(1, 1, 1), texts.back());
  EXPECT_EQ(copy.text(1, 2, 2), texts[0]);
  std::vector<std::pair<int, CellKind>> seen;
  copy.visit_cells(1, [&](int row, int col, CellKind kind, int, double) {
    // Column 1 is left out because it holds the cell used for overwriting; column 2 has one cell
    // for each text.
    if (col == 2) seen.push_back({row, kind});
  });
  ASSERT_EQ(seen.size(), std::size_t(texts.size()));
  for (const auto& [row, kind] : seen) EXPECT_EQ(kind, CellKind::Text) << row;
}

TEST(Workbook, FullLogTableStaysCompact) {
  // 65535 log rows: a time and eleven numbers as shown, as texts.
  Workbook wb;
  for (int r = 2; r <= 65536; ++r) {
    // The time is derived from the row: 3601 gives hour 1, minute 60 % 60 = 0 and second 1, shown
    // as 01:00:01.
    wb.set_text(1, r, 1,
                QString("12-15 %1:%2:%3")
                    .arg(r / 3600 % 24, 2, 10, QChar('0'))
                    .arg(r / 60 % 60, 2, 10, QChar('0'))
                    .arg(r % 60, 2, 10, QChar('0')));
    for (int c = 2; c <= 12; ++c) wb.set_text(1, r, c, QString::number(r * 0.01 + c, 'f', 2));
  }
  // Row 65536 in column 12 holds 655.36 + 12 = 667.36.
  EXPECT_EQ(wb.text(1, 65536, 12), "667.36");
  EXPECT_EQ(wb.text(1, 3601, 1), "12-15 01:00:01");
  // The divisor leaves out row 1, which stays empty: 65535 rows of 12 cells.
  const double per_cell = static_cast<double>(wb.memory_bytes()) / (65535.0 * 12);
  EXPECT_LT(per_cell, 12.0);
}

}  // namespace

// Cell-for-cell comparison of two workbooks, for round-trip tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <vector>

#include "platform/workbook.h"

namespace pq_test {

struct CellDump {
  int row, col;
  pq::CellKind kind;
  QString format;
  QString text;
  // The double's bit pattern, so that NaN equals itself and -0.0 differs from 0.0.
  quint64 number_bits;
  bool operator==(const CellDump&) const = default;
};

inline std::vector<CellDump> dump_sheet(const pq::Workbook& wb, int sheet) {
  std::vector<CellDump> cells;
  wb.visit_cells(sheet, [&](int row, int col, pq::CellKind kind, int format_id, double number) {
    quint64 bits;
    std::memcpy(&bits, &number, sizeof bits);
    // The pattern is stored in place of its id, because ids are numbered per sheet and two equal
    // workbooks may number them differently.
    cells.push_back(
        {row, col, kind, wb.format_pattern(sheet, format_id), wb.raw_text(sheet, row, col), bits});
  });
  return cells;
}

inline void expect_same_workbook(const pq::Workbook& a, const pq::Workbook& b) {
  // ASSERT leaves this function but not the calling test, so a caller continues after a mismatch.
  // It is needed here to keep the loop within the sheets of both workbooks.
  ASSERT_EQ(a.sheet_count(), b.sheet_count());
  for (int s = 1; s <= a.sheet_count(); ++s) {
    EXPECT_EQ(a.sheet_name(s), b.sheet_name(s)) << "sheet " << s;
    EXPECT_EQ(a.has_row_count(s), b.has_row_count(s)) << "sheet " << s;
    EXPECT_EQ(a.row_count(s), b.row_count(s)) << "sheet " << s;
    EXPECT_EQ(a.used_rows(s), b.used_rows(s)) << "sheet " << s;
    EXPECT_EQ(a.used_columns(s), b.used_columns(s)) << "sheet " << s;
    const auto da = dump_sheet(a, s);
    const auto db = dump_sheet(b, s);
    // Equal sizes keep db[i] in range. Cells are paired by position, so both sheets must be
    // visited in the same order.
    ASSERT_EQ(da.size(), db.size()) << "sheet " << s;
    for (std::size_t i = 0; i < da.size(); ++i)
      EXPECT_TRUE(da[i] == db[i]) << "sheet " << s << " cell (" << da[i].row << "," << da[i].col
                                  << ") vs (" << db[i].row << "," << db[i].col << ")";
  }
}

}  // namespace pq_test

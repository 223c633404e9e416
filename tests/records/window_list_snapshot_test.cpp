// The export's copy of the list, taken a slice at a time: whatever the slice
// size, the copy holds every sheet with its name and row count, every text,
// number and number format of the used area, as the workbook writers see it.
#include <gtest/gtest.h>

#include "records/list_snapshot.h"

namespace pq::records {
namespace {

Workbook sample() {
  Workbook book;
  book.set_sheet_name(1, "记录");
  for (int r = 1; r <= 2500; ++r) {
    book.set_number(1, r, 2, r * 0.5);
    book.set_format(1, r, 2, r % 2 ? "######0.000" : "0.00");
  }
  book.set_text(1, 7, 1, "?");
  book.set_number(1, 3, 137, 2);
  book.set_format(1, 4, 5, "0.0");  // a format on an empty cell inside the used area
  book.set_row_count(1, 2600);
  const int second = book.add_sheet("第二页");
  book.set_text(second, 1, 1, "标题");
  book.set_number(second, 2, 3, -1.25);
  book.add_sheet("空");
  return book;
}

void expect_same(const Workbook& a, const Workbook& b) {
  ASSERT_EQ(a.sheet_count(), b.sheet_count());
  for (int s = 1; s <= a.sheet_count(); ++s) {
    EXPECT_EQ(a.sheet_name(s), b.sheet_name(s));
    EXPECT_EQ(a.has_row_count(s), b.has_row_count(s));
    EXPECT_EQ(a.row_count(s), b.row_count(s));
    ASSERT_EQ(a.used_rows(s), b.used_rows(s));
    ASSERT_EQ(a.used_columns(s), b.used_columns(s));
    for (int r = 1; r <= a.used_rows(s); ++r)
      for (int c = 1; c <= a.used_columns(s); ++c) {
        ASSERT_EQ(a.kind(s, r, c), b.kind(s, r, c)) << s << ":" << r << "," << c;
        ASSERT_EQ(a.number(s, r, c), b.number(s, r, c)) << s << ":" << r << "," << c;
        ASSERT_EQ(a.raw_text(s, r, c), b.raw_text(s, r, c)) << s << ":" << r << "," << c;
        ASSERT_EQ(a.format(s, r, c), b.format(s, r, c)) << s << ":" << r << "," << c;
      }
  }
}

TEST(WorkbookSnapshot, CopiesTheUsedAreaWhateverTheSliceSize) {
  const Workbook source = sample();
  for (long long slice : {1LL, 7LL, 1000LL, 1LL << 40}) {
    WorkbookSnapshot snapshot(source);
    int steps = 1;
    while (!snapshot.step(slice)) ++steps;
    EXPECT_TRUE(snapshot.done());
    if (slice == 1000) {
      EXPECT_GT(steps, 5);  // a large list takes several turns
    }
    expect_same(source, snapshot.take());
  }
}

TEST(WorkbookSnapshot, CopiesAnEmptyList) {
  Workbook source;
  source.set_sheet_name(1, "记录");
  WorkbookSnapshot snapshot(source);
  EXPECT_TRUE(snapshot.step(1));
  const Workbook copy = snapshot.take();
  EXPECT_EQ(copy.sheet_count(), 1);
  EXPECT_EQ(copy.sheet_name(1), "记录");
  EXPECT_EQ(copy.used_rows(1), 0);
}

}  // namespace
}  // namespace pq::records

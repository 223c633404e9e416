// The log table's row rule: one row per good poll from row 2, up to row
// 65536, which every later poll overwrites; "清除" starts again at row 2.
#include <gtest/gtest.h>

#include "live/live_block.h"
#include "live/log_table.h"
#include "live/poll_result.h"

namespace pq::live {
namespace {

PollResult poll_with_voltage(float volts) {
  std::vector<double> values(kValueCount, 0.0);
  values[0] = volts;
  return make_poll_result(values, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
}

TEST(LogRowCounter, StopsAtTheLastRowAfter65535Polls) {
  LogRowCounter counter;
  EXPECT_EQ(counter.row(), 1);
  EXPECT_EQ(counter.advance(), 2);  // the first poll writes row 2
  for (int poll = 2; poll < 65535; ++poll) counter.advance();
  EXPECT_EQ(counter.row(), 65535);
  EXPECT_EQ(counter.advance(), 65536);  // poll 65535
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(counter.advance(), kLogLastRow);
  EXPECT_EQ(counter.row(), 65536);
  counter.reset();
  EXPECT_EQ(counter.advance(), 2);
}

TEST(LogTable, PollsPastTheLastRowOverwriteIt) {
  Workbook book;
  init_log_sheet(book);
  LogRowCounter counter;
  for (int poll = 1; poll < 65534; ++poll) counter.advance();    // rows 2 to 65534, unwritten
  write_log_row(book, counter.advance(), poll_with_voltage(1));  // poll 65534: row 65535
  write_log_row(book, counter.advance(), poll_with_voltage(2));  // poll 65535: row 65536
  EXPECT_EQ(book.text(1, 65535, 2), "1.00");
  EXPECT_EQ(book.text(1, 65536, 2), "2.00");
  write_log_row(book, counter.advance(), poll_with_voltage(3));
  write_log_row(book, counter.advance(), poll_with_voltage(4));
  EXPECT_EQ(book.text(1, 65535, 2), "1.00");
  EXPECT_EQ(book.text(1, 65536, 2), "4.00");
  EXPECT_EQ(book.text(1, 65536, 1), "01-02 03:04:05");
  EXPECT_EQ(book.used_rows(1), kLogLastRow);  // nothing past the last row
  EXPECT_EQ(book.text(1, 1, 2), "电压(V)");
  EXPECT_EQ(book.sheet_name(1), QString::fromUtf8(kLogSheetName));
}

}  // namespace
}  // namespace pq::live

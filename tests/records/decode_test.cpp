// Record decoding, the numbers the list cells hold, the time estimate and the
// record list workbook with its template.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "link/codec.h"
#include "platform/number_format.h"
#include "platform/vts_file.h"
#include "records/record_decode.h"
#include "records/record_list.h"
#include "records/time_estimate.h"
#include "sim/record_memory.h"

namespace pq::records {
namespace {

// The reference for list_value: the number is written with the layout's pattern and the text is
// parsed back, so only the decimals the text shows survive. With Large, 0.0625 becomes the text
// 0.063 and then the number 0.063.
double through_text(RecordLayout layout, double value) {
  return parse_leading_number(format_number(value, QString::fromLatin1(geometry(layout).pattern)));
}

TEST(ListValue, IsTheFieldWrittenWithItsPatternAndReadBack) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.0005f,  // just below a half: 0.000499999...
                                0.0625,   // an exact half at three decimals
                                -0.0625,
                                0.0000005f,
                                229.995f,
                                -0.0001f,  // rounds to 0, without a sign
                                1e15f,
                                -3.4028235e38f,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                2147483647.0,
                                -2147483648.0,
                                3.0};
  // The fixed seed gives the same values on every run, so a reported difference can be reproduced.
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 100000; ++i) {
    // Taking 32 random bits as a float can reach every float there is, NaNs, infinities and
    // subnormals included.
    const float f = std::bit_cast<float>(bits(rng));
    values.push_back(f);
    // Floats of the sizes the instrument logs, with all their digits.
    values.push_back(std::ldexp(double(bits(rng) >> 8), int(bits(rng) % 40) - 40));
    values.push_back(double(static_cast<std::int32_t>(bits(rng))));
  }
  int differences = 0;
  for (const RecordLayout layout : {RecordLayout::Small, RecordLayout::Large}) {
    for (double v : values) {
      // Narrowing to float and back gives a value a record field can hold: 2147483647.0 becomes
      // 2147483648.0. The condition leaves NaN and infinity as they are.
      if (std::isfinite(v) && std::fabs(v) < 3.5e38) v = double(float(v));  // fields are float32
      const double fast = list_value(layout, v);
      const double text = through_text(layout, v);
      // Bits are compared because == would let 0.0 pass for -0.0 and would never match a NaN. The
      // counter rises only on a mismatch and the first nine are printed, so a broken rounding rule
      // does not flood the log.
      if (std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(text) &&
          ++differences < 10)
        ADD_FAILURE() << "value " << v << ": " << fast << " but the text reads " << text;
    }
  }
  EXPECT_EQ(differences, 0);
  // An exact half rounds away from zero; rounding to even would give 0.062.
  EXPECT_EQ(list_value(RecordLayout::Large, 0.0625), 0.063);
  EXPECT_EQ(list_value(RecordLayout::Small, 1.0 / 3.0), 0.333333);
  // list_value turns NaN into 0, so its result alone cannot tell such a field from a zero that was
  // sent.
  EXPECT_EQ(list_value(RecordLayout::Large, std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// A record built by hand: field f holds f + 0.25, integer fields hold codes.
QByteArray handmade_record(RecordLayout layout, int standard, int mode, int checksum_offset = 0) {
  // The last field of the geometry is the checksum, so the loop stops one short and the sum is
  // appended after it.
  const LayoutGeometry& g = geometry(layout);
  QByteArray out;
  for (int f = 0; f < g.fields - 1; ++f) {
    // The mode code sits at field 26 in Small but at field 135 in Large, where field 26 holds the
    // standard code. Both codes go in as 32-bit integers, not as floats.
    if (layout == RecordLayout::Small && f == 26)
      out += long_to_bytes(mode);
    else if (layout == RecordLayout::Large && f == 26)
      out += long_to_bytes(standard);
    else if (layout == RecordLayout::Large && f == 135)
      out += long_to_bytes(mode);
    else
      out += float_to_bytes(float(f) + 0.25f);
  }
  // Bytes are summed as unsigned: where char is signed, 0xFF would otherwise count as -1 instead
  // of 255. A non-zero checksum_offset spoils only the stored sum and leaves the fields intact.
  std::int32_t sum = 0;
  for (char c : out) sum += quint8(c);
  out += long_to_bytes(sum + checksum_offset);
  return out;
}

TEST(DecodeBlock, PutsEveryFieldIntoItsColumnAndMarksABadChecksum) {
  for (const RecordLayout layout : {RecordLayout::Small, RecordLayout::Large}) {
    const bool small = layout == RecordLayout::Small;
    const QByteArray good = handmade_record(layout, 1, 3);
    const QByteArray bad = handmade_record(layout, 0, 2, 1);
    // The length 3 is passed because the literal holds a zero byte, where a plain C string would
    // end. decode_block must skip these three bytes and leave the two after the last record out of
    // the data.
    const QByteArray reply = QByteArray("\x01\x03\x00", 3) + good + bad + QByteArray(2, '\0');
    const RecordBlock block = decode_block(layout, reply, 2, 7);
    ASSERT_EQ(block.count, 2);
    EXPECT_EQ(block.first_row, 7);
    EXPECT_EQ(block.last_row(), 8);
    EXPECT_FALSE(block.bad(0));
    EXPECT_TRUE(block.bad(1));

    Workbook book = blank_record_list();
    book.set_text(1, 7, 1, "kept");  // column 1 of a good record is left alone
    SheetCells cells(book);
    write_record_rows(cells, block);
    EXPECT_EQ(book.raw_text(1, 7, 1), "kept");
    // A bad checksum marks column 1 but does not hold the record back: its codes are still
    // expected in row 8 below.
    EXPECT_EQ(book.raw_text(1, 8, 1), "?");
    // Field f lands in column f + 2, since column 1 is for the mark. f + 0.25 is exact in binary
    // and fits in three decimals, so the list's rounding leaves it unchanged and exact comparison
    // works.
    for (int f = 0; f < 26; ++f) EXPECT_EQ(book.number(1, 7, f + 2), f + 0.25) << f;
    // Both layouts put the mode in column 137. For Large that is 135 + 2, but Small's field 26
    // would land in column 28 by the same rule, so it has to be placed separately.
    EXPECT_EQ(book.number(1, 7, 137), 3);  // mode code
    EXPECT_EQ(book.number(1, 8, 137), 2);
    if (small) {
      for (int col = 28; col <= 136; ++col) EXPECT_EQ(book.kind(1, 7, col), CellKind::Empty);
    } else {
      EXPECT_EQ(book.number(1, 7, 28), 1);  // standard code, an integer, not float bits
      EXPECT_EQ(book.number(1, 8, 28), 0);
      for (int f = 27; f < 135; ++f) EXPECT_EQ(book.number(1, 7, f + 2), f + 0.25) << f;
    }
    EXPECT_EQ(book.used_columns(1), 137);
    // Both patterns write at least three decimals; Small goes on to six when the value needs them.
    EXPECT_EQ(value_text(layout, 0.25), small ? "0.250" : "0.250");
    EXPECT_EQ(value_text(layout, 1.0 / 3.0), small ? "0.333333" : "0.333");
  }
}

TEST(DecodeBlock, TheInstrumentsRecordsPassTheirChecksumAndAShortReplyDecodesZeros) {
  const sim::RecordMemory memory(3, 10, sim::RecordLayout::Large);
  const QByteArray record = memory.record(4);
  EXPECT_TRUE(checksum_matches(record.constData(), record.size()));
  EXPECT_FALSE(checksum_matches(memory.record(4, true).constData(), record.size()));

  // The reply ends after its three leading bytes, yet the block keeps the 30 records asked for;
  // count does not tell how many arrived.
  const RecordBlock block = decode_block(RecordLayout::Small, QByteArray("\x01\x03\x00", 3), 30, 1);
  EXPECT_EQ(block.count, 30);
  EXPECT_EQ(block.value(29, 0), 0.0);
  EXPECT_FALSE(block.bad(29));  // zero bytes sum to the zero checksum
}

TEST(TimeEstimate, WireTimeAndItsText) {
  // Ten bits go over the line per byte: 1170 * 112 * 10 / 9600 = 136.5.
  EXPECT_DOUBLE_EQ(transfer_seconds(1170, 112, 9600), 136.5);
  EXPECT_DOUBLE_EQ(transfer_seconds(1170, 112, 0), 136.5);  // the line's own 9600
  EXPECT_DOUBLE_EQ(transfer_seconds(1170, 112, -5), 136.5);
  // 1048576 * 548 * 10 is 5746196480, more than 32 bits hold, so the product must not be formed in
  // a 32-bit integer.
  EXPECT_DOUBLE_EQ(transfer_seconds(1048576, 548, 1), 5746196480.0);  // no overflow
  // Seconds are rounded to whole ones first, then split into hours and minutes with up to two
  // decimals: 37410 s is 10 h and 1410 s, or 23.5 minutes. The hours part is left out when it is
  // zero.
  const std::pair<double, const char*> texts[] = {
      {136.5, "2.27分钟"},  // 136 s: halves go to the even second
      {137.5, "2.3分钟"},   // 138 s
      {90, "1.5分钟"},
      {120, "2.分钟"},  // the pattern keeps its point
      {3600, "1小时0.分钟"},
      {37410.13, "10小时23.5分钟"},
      {5746196480.0, "1596165小时41.33分钟"},
  };
  for (const auto& [seconds, text] : texts)
    EXPECT_EQ(estimate_text(seconds), QString::fromUtf8(text)) << seconds;
  EXPECT_EQ(estimate_question(90), QStringLiteral("通讯将耗时：约1.5分钟,确定吗？"));
  // The argument is in milliseconds and the text in seconds, without trailing zeros.
  EXPECT_EQ(elapsed_text(2500), "2.5");
  EXPECT_EQ(elapsed_text(0), "0");
  EXPECT_EQ(elapsed_text(12375), "12.375");
  EXPECT_EQ(elapsed_text(123456789), "123456.8");  // 7 significant digits
  EXPECT_EQ(summary_message(1171, "12.375"), QStringLiteral("召测数据：1171,耗时:12.375"));
}

TEST(RecordList, StartsFromTheTemplateOrABlankListNeverTheOldRows) {
  QTemporaryDir dir;
  QString note;
  // The template the build makes beside the programs.
  const Workbook built = start_record_list(qEnvironmentVariable("PQ_BIN_DIR") + "/data.vts", &note);
  // An empty note means the template was read. If PQ_BIN_DIR is not set, the path becomes
  // /data.vts and this check is the first to show it.
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
  EXPECT_EQ(built.sheet_count(), 1);
  EXPECT_EQ(built.sheet_name(1), "记录");
  EXPECT_EQ(built.used_rows(1), 0);

  // A template with content replaces the list with that content.
  Workbook custom = blank_record_list();
  custom.set_text(1, 1, 2, "电压");
  custom.set_row_count(1, 3);
  ASSERT_TRUE(save_vts(custom, dir.filePath("custom.vts"), nullptr));
  const Workbook loaded = start_record_list(dir.filePath("custom.vts"), &note);
  EXPECT_EQ(loaded.raw_text(1, 1, 2), "电压");
  // The row count is stored in the file and not derived from the cells: only row 1 has content.
  EXPECT_EQ(loaded.row_count(1), 3);

  // Missing or unreadable: the blank list, with the reason.
  QFile garbage(dir.filePath("garbage.vts"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("PQDESKWB but nothing after");
  // Closing flushes the bytes to disk before start_record_list opens the same path.
  garbage.close();
  for (const QString& path : {dir.filePath("missing.vts"), dir.filePath("garbage.vts")}) {
    // Cleared on each pass, so the reason given for the first path cannot satisfy the check for
    // the second.
    note.clear();
    const Workbook blank = start_record_list(path, &note);
    EXPECT_FALSE(note.isEmpty()) << path.toStdString();
    EXPECT_EQ(blank.sheet_count(), 1);
    EXPECT_EQ(blank.sheet_name(1), "记录");
    EXPECT_EQ(blank.used_rows(1), 0);
    EXPECT_EQ(blank.used_columns(1), 0);
  }

  // The finish sets the row count only when there are records.
  Workbook book = blank_record_list();
  book.set_row_count(1, 9);
  SheetCells cells(book);
  finish_record_list(cells, 0);
  EXPECT_EQ(book.row_count(1), 9);
  finish_record_list(cells, 4);
  EXPECT_EQ(book.row_count(1), 4);
}

}  // namespace
}  // namespace pq::records

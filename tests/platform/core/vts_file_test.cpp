/*
 * Exercises pq::save_vts and pq::load_vts through real files in a scratch folder. One group of
 * tests saves a workbook, loads it into another and compares the two cell for cell. Another
 * damages good files or builds them byte by byte with with_header, section and sheet_with_cells,
 * whose matching checksums take the loader past those checks to the content itself. Failed loads
 * must leave the target workbook as it was, and failed saves must leave the folder as it was.
 */
#include "platform/vts_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <limits>

#include "platform/core/workbook_compare.h"
#include "platform/crc32.h"

namespace {

using pq::CellKind;
using pq::Workbook;

// A file that can't be opened gives the same empty array as an empty file, so the truncation test
// checks the size before it relies on the bytes.
QByteArray read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// WriteOnly truncates, so one name can be reused in a loop with shorter content. The file is
// closed when f goes out of scope, before the caller loads it.
bool write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A workbook with every kind of content the program puts in its files.
Workbook sample_workbook() {
  // Sheet 1 mixes texts, numbers, formats without content and an explicit row count, sheet 2 fills
  // the far corner, and sheet 3 stays empty. Tests rely on exact cells here, so a change must be
  // matched in their expectations.
  Workbook wb;
  wb.set_sheet_name(1, "记录");
  wb.set_text(1, 10, 1, "三相电能分析仪");
  wb.set_text(1, 20, 1, "1");
  wb.set_text(1, 30, 1, "C:\\MY DOCUMENTS");
  wb.set_text(1, 31, 1, "line one\nline \"two\", 三");
  for (int r = 1; r <= 1500; ++r) {  // crosses storage chunk borders
    wb.set_format(1, r, 2, "######0.000###");
    // Each third row keeps its format but gets no number, so row 3 reads back as Empty with a
    // pattern while row 2 holds 2.0002.
    if (r % 3) wb.set_number(1, r, 2, r * 1.0001);
  }
  // Negative zero and NaN can't be checked with ==, as -0.0 equals 0.0 and NaN differs from
  // itself; they show whether the file keeps the exact bits.
  wb.set_number(1, 40, 3, -0.0);
  wb.set_number(1, 41, 3, std::numeric_limits<double>::quiet_NaN());
  wb.set_number(1, 42, 3, -1e300);
  wb.set_format(1, 43, 3, "00:   ");  // format without content
  // The count lies below the last filled row, 1499, so the file must carry both the count and the
  // cells beyond it.
  wb.set_row_count(1, 1200);
  const int s2 = wb.add_sheet("谐波数据");
  wb.set_number(s2, Workbook::kMaxRows, Workbook::kMaxColumns, 42);
  wb.set_format(s2, Workbook::kMaxRows, Workbook::kMaxColumns, "0%");
  wb.set_text(s2, 1, 1, "x");
  wb.add_sheet("Empty sheet");
  return wb;
}

class VtsFile : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(VtsFile, ReadsBackEverythingItWrote) {
  const Workbook original = sample_workbook();
  QString error;
  ASSERT_TRUE(pq::save_vts(original, path("para.vts"), &error)) << error.toStdString();
  Workbook loaded;
  // Content that the file lacks: it must be gone after the load, which replaces the workbook and
  // doesn't merge into it.
  loaded.set_text(1, 5, 5, "replaced by the file");
  loaded.add_sheet("gone");
  ASSERT_TRUE(pq::load_vts(path("para.vts"), &loaded, &error)) << error.toStdString();
  // The comparison reads both sides through the same accessors, so the literal checks after it
  // catch errors that would look alike on both sides.
  pq_test::expect_same_workbook(original, loaded);

  EXPECT_EQ(loaded.text(1, 10, 1), "三相电能分析仪");
  EXPECT_EQ(loaded.text(1, 2, 2), "2.0002");
  EXPECT_EQ(loaded.format(1, 3, 2), "######0.000###");
  EXPECT_EQ(loaded.kind(1, 3, 2), CellKind::Empty);
  EXPECT_TRUE(std::isnan(loaded.number(1, 41, 3)));
  EXPECT_TRUE(std::signbit(loaded.number(1, 40, 3)));
  EXPECT_EQ(loaded.row_count(1), 1200);
  EXPECT_FALSE(loaded.has_row_count(2));
  // The stored number is 42; the "0%" pattern multiplies by 100 for display.
  EXPECT_EQ(loaded.text(2, Workbook::kMaxRows, Workbook::kMaxColumns), "4200%");
  EXPECT_EQ(loaded.sheet_name(3), "Empty sheet");
  EXPECT_EQ(loaded.used_rows(3), 0);

  // Writing what was read gives the same bytes.
  ASSERT_TRUE(pq::save_vts(loaded, path("again.vts"), &error));
  EXPECT_EQ(read_file(path("para.vts")), read_file(path("again.vts")));
}

TEST_F(VtsFile, SavingReplacesAnExistingFile) {
  Workbook first;
  first.set_text(1, 1, 1, "first");
  ASSERT_TRUE(pq::save_vts(first, path("a.vts"), nullptr));
  Workbook second;
  second.set_number(1, 2, 2, 2);
  ASSERT_TRUE(pq::save_vts(second, path("a.vts"), nullptr));
  Workbook loaded;
  ASSERT_TRUE(pq::load_vts(path("a.vts"), &loaded, nullptr));
  pq_test::expect_same_workbook(second, loaded);
  // The folder must hold just the saved file, so a temporary file left behind by either save would
  // fail here.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"a.vts"});
}

// Loads that must fail leave the target workbook exactly as it was.
void expect_load_fails_cleanly(const QString& file, const char* what) {
  // A filled target makes a partial load visible: a sheet, cell or format changed before the fault
  // was found would differ from the copy in before.
  Workbook target = sample_workbook();
  const Workbook before = target;
  QString error;
  EXPECT_FALSE(pq::load_vts(file, &target, &error)) << what;
  EXPECT_FALSE(error.isEmpty()) << what;
  pq_test::expect_same_workbook(before, target);
}

TEST_F(VtsFile, MissingForeignOrUnreadableFilesFailCleanly) {
  expect_load_fails_cleanly(path("missing.vts"), "missing");
  // A folder under the expected name exists but has no content to read as a file, which is a
  // different failure from a missing path.
  QDir(dir_.path()).mkdir("folder.vts");
  expect_load_fails_cleanly(path("folder.vts"), "directory");
  ASSERT_TRUE(write_file(path("empty.vts"), {}));
  expect_load_fails_cleanly(path("empty.vts"), "empty");
  ASSERT_TRUE(write_file(path("text.vts"), "[settings]\nport=1\n"));
  expect_load_fails_cleanly(path("text.vts"), "text file");
  ASSERT_TRUE(write_file(path("zip.vts"), QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')));
  expect_load_fails_cleanly(path("zip.vts"), "zip");

  QString error;
  Workbook wb;
  EXPECT_FALSE(pq::load_vts(path("text.vts"), &wb, &error));
  EXPECT_TRUE(error.contains("text.vts"));
}

TEST_F(VtsFile, EveryTruncationAndEveryFlippedByteIsRejected) {
  Workbook small;
  small.set_sheet_name(1, "参数");
  small.set_text(1, 20, 1, "9600");
  small.set_number(1, 21, 2, 1.5);
  small.set_format(1, 21, 2, "0.00");
  ASSERT_TRUE(pq::save_vts(small, path("good.vts"), nullptr));
  const QByteArray good = read_file(path("good.vts"));
  // Guards the loops below, which would pass without testing anything if good were empty. A file
  // longer than 40 bytes has payload beyond its 32-byte header.
  ASSERT_GT(good.size(), 40);

  // The lengths run from 0 to one byte short of the whole; the full length is left out because
  // that file is valid.
  for (qsizetype n = 0; n < good.size(); ++n) {
    ASSERT_TRUE(write_file(path("cut.vts"), good.left(n)));
    Workbook target;
    target.set_text(1, 1, 1, "keep");
    EXPECT_FALSE(pq::load_vts(path("cut.vts"), &target, nullptr)) << "cut at " << n;
    EXPECT_EQ(target.text(1, 1, 1), "keep");
  }
  for (qsizetype i = 0; i < good.size(); ++i) {
    QByteArray bad = good;
    // XOR with 0x20 inverts one bit, so the byte differs from the good one whatever its value.
    // Header, checksums and payload are all covered in turn.
    bad[i] = static_cast<char>(bad[i] ^ 0x20);
    ASSERT_TRUE(write_file(path("flip.vts"), bad));
    Workbook target;
    target.set_text(1, 1, 1, "keep");
    EXPECT_FALSE(pq::load_vts(path("flip.vts"), &target, nullptr)) << "flip at " << i;
    EXPECT_EQ(target.text(1, 1, 1), "keep");
  }
  ASSERT_TRUE(write_file(path("longer.vts"), good + "x"));
  expect_load_fails_cleanly(path("longer.vts"), "trailing byte");
}

// Files with valid checksums whose content is still wrong, as a buggy or
// newer writer could produce.
QByteArray with_header(const QByteArray& payload, quint32 version = 1) {
  // The header is 32 bytes: magic 8, version 4, a zero field 4, payload size 8, payload checksum
  // 4, header checksum 4. The order of the steps matters, as the last checksum covers the 28 bytes
  // appended before it, including the payload's checksum.
  QByteArray h("PQDESKWB", 8);
  char b[8];
  qToLittleEndian(version, b);
  h.append(b, 4);
  qToLittleEndian(quint32{0}, b);
  h.append(b, 4);
  qToLittleEndian(static_cast<quint64>(payload.size()), b);
  h.append(b, 8);
  qToLittleEndian(pq::crc32(payload.constData(), payload.size()), b);
  h.append(b, 4);
  qToLittleEndian(pq::crc32(h.constData(), h.size()), b);
  h.append(b, 4);
  return h + payload;
}

template <typename T>
QByteArray le(T v) {
  // The width of the field follows from T, so callers spell out the type: quint32{1} gives four
  // bytes, quint64{1} eight. A plain int literal would hide that choice.
  char b[sizeof(T)];
  qToLittleEndian(v, b);
  return QByteArray(b, sizeof(T));
}

QByteArray section(const char* tag, const QByteArray& content) {
  // The tag must have four characters. The size counts the content alone, not the 12 bytes of tag
  // and size before it, so a BOOK section with its 4-byte sheet count takes 16 bytes.
  return QByteArray(tag, 4) + le(static_cast<quint64>(content.size())) + content;
}

QByteArray sheet_with_cells(quint64 count, const QByteArray& cells, quint32 formats = 1,
                            const QByteArray& patterns = {}) {
  // The fields are the name length, the name, the row count (-1 for none), the size of the format
  // table, its patterns, the cell count and the cells. The table size counts entry 0, which has no
  // stored pattern, so formats = 1 goes with empty patterns. The cell count is passed apart from
  // the cells so that a case can make them disagree.
  return section(
      "SHET", le(quint32{1}) + "S" + le(qint32{-1}) + le(formats) + patterns + le(count) + cells);
}

TEST_F(VtsFile, StructurallyWrongContentIsRejected) {
  const QByteArray book1 = section("BOOK", le(quint32{1}));
  // The length 4 is given because the bytes contain zeros, at which a plain C string would end.
  // They are one flag byte, two for the column, low byte first, and one for the row, where 0 means
  // row 1; the value follows as eight bytes.
  const QByteArray number_cell = QByteArray("\x06\x01\x00\x00", 4) + le(1.5);  // col 1, row 1
  const struct {
    const char* what;
    QByteArray payload;
  } cases[] = {
      {"no sections", {}},
      {"no sheet", book1},
      {"zero sheets", section("BOOK", le(quint32{0}))},
      {"fewer sheets than announced",
       section("BOOK", le(quint32{2})) + sheet_with_cells(1, number_cell)},
      {"sheet before book", sheet_with_cells(1, number_cell) + book1},
      {"more sheets than announced",
       book1 + sheet_with_cells(1, number_cell) + sheet_with_cells(1, number_cell)},
      {"column 0", book1 + sheet_with_cells(1, QByteArray("\x06\x00\x00\x00", 4) + le(1.5))},
      {"column 257", book1 + sheet_with_cells(1, QByteArray("\x06\x01\x01\x00", 4) + le(1.5))},
      {"row beyond the sheet",
       book1 + sheet_with_cells(1, QByteArray("\x06\x01\x00\x80\x80\x40", 6) + le(1.5))},
      {"overlong varint",
       book1 + sheet_with_cells(1, QByteArray("\x06\x01\x00\xff\xff\xff\xff\x7f", 8) + le(1.5))},
      {"kind 3", book1 + sheet_with_cells(1, QByteArray("\x07\x01\x00\x00", 4) + le(1.5))},
      {"unknown flag", book1 + sheet_with_cells(1, QByteArray("\x16\x01\x00\x00", 4) + le(1.5))},
      {"format id beyond the table",
       book1 + sheet_with_cells(1, QByteArray("\x0e\x01\x00\x00\x02", 5) + le(1.5), 2,
                                le(quint32{4}) + "0.00")},
      {"no format table", book1 + sheet_with_cells(0, {}, 0)},
      {"more cells than stored", book1 + sheet_with_cells(2, number_cell)},
      {"text longer than the section",
       book1 + sheet_with_cells(1, QByteArray("\x05\x01\x00\x00", 4) + le(quint32{1000}) + "abc")},
      {"section longer than the file", book1 + QByteArray("SHET", 4) + le(quint64{1} << 40)},
      {"row count beyond the sheet", book1 + section("SHET", le(quint32{0}) + le(qint32{2000000}) +
                                                                 le(quint32{1}) + le(quint64{0}))},
  };
  // The well-formed variant loads, so the cases fail for their own reason.
  ASSERT_TRUE(write_file(path("ok.vts"), with_header(book1 + sheet_with_cells(1, number_cell) +
                                                     section("NEWS", "later"))));
  // The extra NEWS section shows that an unknown section after the sheets is skipped and doesn't
  // make the file invalid.
  Workbook ok;
  QString error;
  ASSERT_TRUE(pq::load_vts(path("ok.vts"), &ok, &error)) << error.toStdString();
  EXPECT_EQ(ok.number(1, 1, 1), 1.5);
  EXPECT_EQ(ok.sheet_name(1), "S");

  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(path("bad.vts"), with_header(c.payload)));
    expect_load_fails_cleanly(path("bad.vts"), c.what);
  }
  // The payload is the one that loads under version 1, so the version number alone causes the
  // refusal.
  ASSERT_TRUE(write_file(path("v2.vts"), with_header(book1 + sheet_with_cells(1, number_cell), 2)));
  expect_load_fails_cleanly(path("v2.vts"), "newer version");
}

// A file that passes its checksums but holds wrong content is refused in one
// line that names the file, the byte where the fault was found and what it is.
TEST_F(VtsFile, WrongContentIsReportedWithItsByteOffset) {
  const QByteArray book1 = section("BOOK", le(quint32{1}));
  // Offsets count from the start of the file: 32 for the header plus 16 for the BOOK section puts
  // the sheet section at 48.
  const qsizetype sheet_at = 32 + book1.size();
  // Adding the 12 bytes of tag and size and the 21 bytes of fields before the cells gives 81. The
  // format case shifts by 8 for its stored pattern (length 4, text 4), and the case with a missing
  // cell by 12, the size of the one cell present.
  const qsizetype cell_at = sheet_at + 12 + 4 + 1 + 4 + 4 + 8;  // past name, rows, formats, count
  const struct {
    const char* what;
    QByteArray payload;
    qsizetype at;
    const char* reason;
  } cases[] = {
      {"column 257", book1 + sheet_with_cells(1, QByteArray("\x06\x01\x01\x00", 4) + le(1.5)),
       cell_at, "单元格位置超出范围"},
      {"kind 3", book1 + sheet_with_cells(1, QByteArray("\x07\x01\x00\x00", 4) + le(1.5)), cell_at,
       "单元格标志有误"},
      {"format id beyond the table",
       book1 + sheet_with_cells(1, QByteArray("\x0e\x01\x00\x00\x02", 5) + le(1.5), 2,
                                le(quint32{4}) + "0.00"),
       cell_at + 8, "格式编号超出格式表"},
      {"section longer than the file", book1 + QByteArray("SHET", 4) + le(quint64{1} << 40),
       sheet_at, "段长度超出文件"},
      {"more cells than stored",
       book1 + sheet_with_cells(2, QByteArray("\x06\x01\x00\x00", 4) + le(1.5)), cell_at + 12,
       "数据不完整"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(path("bad.vts"), with_header(c.payload)));
    // The target holds text that the file lacks, so the last check of the loop can tell that the
    // failed load didn't touch it.
    Workbook target = sample_workbook();
    QString error;
    EXPECT_FALSE(pq::load_vts(path("bad.vts"), &target, &error)) << c.what;
    EXPECT_EQ(error.toStdString(), QStringLiteral("工作簿文件 %1 已损坏（第%2字节处%3）")
                                       .arg(path("bad.vts"))
                                       .arg(c.at)
                                       .arg(QString::fromUtf8(c.reason))
                                       .toStdString())
        << c.what;
    EXPECT_EQ(target.raw_text(1, 10, 1), "三相电能分析仪") << c.what;
  }
}

TEST_F(VtsFile, FailedSaveLeavesExistingFilesAndNoLitter) {
  ASSERT_TRUE(write_file(path("plain"), "a regular file"));
  QDir(dir_.path()).mkdir("existing.vts");
  ASSERT_TRUE(write_file(path("existing.vts/inside.txt"), "kept"));
  const Workbook wb = sample_workbook();
  // Three ways to fail: a parent that is a regular file, a target that is a non-empty folder, and
  // a parent folder that doesn't exist.
  const QString targets[] = {path("plain/para.vts"), path("existing.vts"),
                             path("no/such/folder/para.vts")};
  for (const QString& target : targets) {
    QString error;
    EXPECT_FALSE(pq::save_vts(wb, target, &error)) << target.toStdString();
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
  }
  EXPECT_EQ(read_file(path("plain")), "a regular file");
  EXPECT_EQ(read_file(path("existing.vts/inside.txt")), "kept");
  // The two entries are plain and existing.vts. Hidden entries are listed too, so a leftover
  // temporary file with a leading dot would be counted.
  EXPECT_EQ(
      QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
      2);
}

// All rows of the record list, in fewer columns than a real one so that the
// test stays quick; bench/ writes the full 137 columns.
TEST_F(VtsFile, RecordListOfAllRowsRoundTrips) {
  Workbook wb;
  wb.set_sheet_name(1, "记录");
  for (int r = 1; r <= 65536; ++r)
    for (int c : {1, 2, 3, 68, 136, 137}) wb.set_number(1, r, c, r * 0.001 + c);
  wb.set_row_count(1, 65536);
  QString error;
  ASSERT_TRUE(pq::save_vts(wb, path("data.vts"), &error)) << error.toStdString();
  Workbook loaded;
  ASSERT_TRUE(pq::load_vts(path("data.vts"), &loaded, &error)) << error.toStdString();
  // The sparse columns still span the full width, since the used area reaches to the last filled
  // column.
  EXPECT_EQ(loaded.used_rows(1), 65536);
  EXPECT_EQ(loaded.used_columns(1), 137);
  // Exact equality is right here: the expected value repeats the calculation that filled the cell,
  // and the file must give the same double back.
  for (int r : {1, 1024, 1025, 65536})
    for (int c : {1, 68, 137}) ASSERT_EQ(loaded.number(1, r, c), r * 0.001 + c);
}

}  // namespace

// .xlsx and .csv files read back by Python's openpyxl and csv module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <limits>

#include "platform/core/python_reader.h"
#include "platform/csv_writer.h"
#include "platform/table_stream.h"
#include "platform/workbook_io.h"
#include "platform/xlsx_writer.h"

namespace {

using pq::Workbook;

// Prints one JSON object per sheet, with a [row, column, value, type, format] entry for each cell.
// Walking the stored cells, rather than a rectangle of rows, keeps a lone cell at row 65536 from
// bringing thousands of empty ones with it. The sort puts cells in row, then column order, which
// lets tests index them directly. A cell with a format but no value is kept; one with neither is
// dropped.
const char* kReadXlsx = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = []
    for (r, col), c in sorted(ws._cells.items()):  # the cells stored in the file
        if c.value is None and c.number_format == 'General':
            continue
        cells.append([c.row, c.column, c.value, c.data_type, c.number_format])
    out.append({'name': ws.title, 'cells': cells})
print(json.dumps(out, ensure_ascii=False))
)";

// Reading as utf-8-sig strips the mark from the first field, so its presence is tested on the raw
// bytes instead. newline='' leaves line ends to the csv module, which keeps a line feed inside a
// quoted field as data. The 'lf' count includes the line feed of each CR LF pair.
const char* kReadCsv = R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f))
raw = open(sys.argv[1], 'rb').read()
print(json.dumps({'rows': rows, 'bom': raw.startswith(b'\xef\xbb\xbf'),
                  'crlf_lines': raw.count(b'\r\n'), 'lf': raw.count(b'\n')}, ensure_ascii=False))
)";

// One workbook for the .xlsx, .csv and failed-write tests; the expected tables below repeat its
// cells by position, so a change here has to be made there too.
Workbook export_sample() {
  Workbook wb;
  wb.set_sheet_name(1, "数据");
  wb.set_text(1, 1, 1, "电压(V)");
  wb.set_text(1, 1, 2, "a, \"quoted\"\nline");
  wb.set_text(1, 1, 3, " padded ");
  wb.set_number(1, 2, 1, 229.996);
  wb.set_format(1, 2, 1, "######0.00");
  wb.set_number(1, 2, 2, 7);
  // The colon and the trailing spaces are literal text: 7 shows as "07:   " in the CSV, and the
  // .xlsx code has to carry them in quotes.
  wb.set_format(1, 2, 2, "00:   ");
  wb.set_number(1, 2, 3, 0.125);
  wb.set_format(1, 2, 3, "0%");
  wb.set_number(1, 3, 1, 1.0 / 3);  // general
  // A NaN cannot be stored as a number cell, so both formats are expected to hold the text #NUM!
  // here.
  wb.set_number(1, 3, 2, std::numeric_limits<double>::quiet_NaN());
  wb.set_format(1, 3, 3, "000:");  // formatted, no content
  wb.set_number(1, 4, 4, -1.5);
  wb.set_format(1, 4, 4, "#########0.0#");
  const int s2 = wb.add_sheet("谐波数据");
  // This single cell stretches the sheet to 65536 rows by 12 columns. The .xlsx still stores one
  // cell, while the CSV has to write out every empty row before it.
  wb.set_number(s2, 65536, 12, 42.5);
  // Slash and colon are not allowed in Excel sheet names; the .xlsx test expects each to become an
  // underscore.
  wb.add_sheet("a/b:c");
  wb.add_sheet("数据");  // repeats the first name
  return wb;
}

// googletest builds a new fixture for each test, so each starts in an empty directory of its own.
// The tests that count or list directory entries to find leftovers depend on that.
class ExportWriters : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// Finds an entry by its 1-based row and column. A missing cell gives an empty array, which callers
// must rule out before they index into it.
QJsonArray cell(const QJsonArray& cells, int row, int col) {
  for (const auto& c : cells)
    if (c.toArray()[0].toInt() == row && c.toArray()[1].toInt() == col) return c.toArray();
  return {};
}

TEST_F(ExportWriters, XlsxOpensInOpenpyxlWithSheetsCellsAndFormats) {
  // Starts out non-empty so that the check after the write proves a clean save clears the message,
  // not merely that it leaves it alone.
  QString error = "stale";
  ASSERT_TRUE(pq::write_xlsx(export_sample(), path("out.xlsx"), &error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  const QJsonDocument doc = pq_test::run_python(kReadXlsx, {path("out.xlsx")}, &error);
  ASSERT_TRUE(doc.isArray()) << error.toStdString();
  const QJsonArray sheets = doc.array();
  ASSERT_EQ(sheets.size(), 4);
  EXPECT_EQ(sheets[0]["name"].toString(), "数据");
  EXPECT_EQ(sheets[1]["name"].toString(), "谐波数据");
  EXPECT_EQ(sheets[2]["name"].toString(), "a_b_c");
  EXPECT_EQ(sheets[3]["name"].toString(), "数据(2)");

  const QJsonArray cells = sheets[0]["cells"].toArray();
  const struct {
    int row, col;
    QJsonValue value;
    const char* type;
    const char* format;
  } expected[] = {
      {1, 1, "电压(V)", "s", "General"},
      {1, 2, "a, \"quoted\"\nline", "s", "General"},
      {1, 3, " padded ", "s", "General"},
      {2, 1, 229.996, "n", "######0.00"},
      {2, 2, 7, "n", "00\":   \""},
      {2, 3, 0.125, "n", "0%"},
      {3, 1, 1.0 / 3, "n", "General"},
      {3, 2, "#NUM!", "s", "General"},
      {3, 3, QJsonValue::Null, "n", "000\":\""},
      {4, 4, -1.5, "n", "#########0.0#"},
  };
  // The expected positions are all different, so an equal count together with every one being
  // found below means the file holds no extra cell.
  EXPECT_EQ(cells.size(), std::size(expected));
  for (const auto& e : expected) {
    const QJsonArray c = cell(cells, e.row, e.col);
    ASSERT_FALSE(c.isEmpty()) << e.row << "," << e.col;
    EXPECT_EQ(c[2], e.value) << e.row << "," << e.col;
    EXPECT_EQ(c[3].toString(), e.type) << e.row << "," << e.col;
    EXPECT_EQ(c[4].toString(), e.format) << e.row << "," << e.col;
  }
  const QJsonArray far = sheets[1]["cells"].toArray();
  ASSERT_EQ(far.size(), 1);
  EXPECT_EQ(far[0].toArray(), (QJsonArray{65536, 12, 42.5, "n", "General"}));
  EXPECT_TRUE(sheets[2]["cells"].toArray().isEmpty());
}

TEST_F(ExportWriters, XlsxCutsOverlongTextsAndSaysSo) {
  Workbook wb;
  wb.set_text(1, 1, 1, QString(40000, u'长'));
  QString error;
  ASSERT_TRUE(pq::write_xlsx(wb, path("long.xlsx"), &error));
  // The write succeeded, yet the message is set: it also carries notes, so only the return value
  // tells success from failure.
  EXPECT_FALSE(error.isEmpty());
  const QJsonDocument doc = pq_test::run_python(kReadXlsx, {path("long.xlsx")}, &error);
  ASSERT_TRUE(doc.isArray()) << error.toStdString();
  EXPECT_EQ(doc[0]["cells"][0][2].toString(), QString(32767, u'长'));
}

// A table streamed row by row goes through the same .xlsx writer: the same
// cut with the same note, and the mode every writer gives.
TEST_F(ExportWriters, StreamedXlsxCutsAndTakesItsModeAsTheWholeWorkbookDoes) {
  using pq::TableCell;
  // Stays in force from create to finish, so it covers whichever step makes the file. A new file
  // should then get 0666 & ~027 = 0640.
  const mode_t old_mask = ::umask(027);
  QString error;
  auto table = pq::TableStream::create(path("stream.xlsx"), pq::FileType::Xlsx,
                                       QStringLiteral("a/b"), &error);
  ASSERT_TRUE(table) << error.toStdString();
  ASSERT_TRUE(
      table->add_row({TableCell::text(QString(40000, u'长')), TableCell::number(2.5, "0.00")}));
  ASSERT_TRUE(table->finish(&error));
  ::umask(old_mask);
  // finish reports the cut through the same string that would carry an error, although it returned
  // true.
  EXPECT_EQ(error, QStringLiteral("1 个文字单元格超过 32767 个字符，已截断"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path("stream.xlsx")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const QJsonDocument doc = pq_test::run_python(kReadXlsx, {path("stream.xlsx")}, &error);
  ASSERT_TRUE(doc.isArray()) << error.toStdString();
  EXPECT_EQ(doc[0]["name"].toString(), "a_b");
  EXPECT_EQ(doc[0]["cells"][0][2].toString(), QString(32767, u'长'));
  EXPECT_EQ(doc[0]["cells"][1].toArray(), (QJsonArray{1, 2, 2.5, "n", "0.00"}));
  // Only the finished file may be in the directory, hidden entries included, so no temporary has
  // been left beside it.
  EXPECT_EQ(
      QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
      1);
}

TEST_F(ExportWriters, CsvReadsBackAsTheShownTexts) {
  const Workbook wb = export_sample();
  QString error = "stale";
  ASSERT_TRUE(pq::write_csv(wb, path("out.csv"), &error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  const QJsonDocument doc = pq_test::run_python(kReadCsv, {path("out.csv")}, &error);
  ASSERT_TRUE(doc.isObject()) << error.toStdString();
  EXPECT_TRUE(doc["bom"].toBool());
  const QJsonArray rows = doc["rows"].toArray();
  // Every record is padded to the sheet's widest row, four fields because of the -1.5 in column 4.
  // Values appear as formatted text: 229.996 becomes 230.00, and 0.125 under 0% is 12.5, which
  // rounds to 13%.
  const QJsonArray expected{
      QJsonArray{"电压(V)", "a, \"quoted\"\nline", " padded ", ""},
      QJsonArray{"230.00", "07:   ", "13%", ""},
      QJsonArray{"0.3333333333", "#NUM!", "", ""},
      QJsonArray{"", "", "", "-1.5"},
  };
  EXPECT_EQ(rows, expected);
  // Four records end in CR LF; the LF inside the quoted field is data.
  EXPECT_EQ(doc["crlf_lines"].toInt(), 4);
  EXPECT_EQ(doc["lf"].toInt(), 5);

  // The last argument picks the sheet, counted from 1; the call above left it out and got the
  // first one.
  ASSERT_TRUE(pq::write_csv(wb, path("second.csv"), &error, 2));
  const QJsonDocument second = pq_test::run_python(kReadCsv, {path("second.csv")}, &error);
  ASSERT_TRUE(second.isObject()) << error.toStdString();
  const QJsonArray big = second["rows"].toArray();
  ASSERT_EQ(big.size(), 65536);
  EXPECT_EQ(big[65535].toArray().size(), 12);
  EXPECT_EQ(big[65535][11].toString(), "42.5");
  EXPECT_EQ(big[100].toArray(), QJsonArray({"", "", "", "", "", "", "", "", "", "", "", ""}));
  // The workbook has four sheets, so 9 names none of them: the write must fail before any file
  // appears.
  EXPECT_FALSE(pq::write_csv(wb, path("none.csv"), &error, 9));
  EXPECT_FALSE(QFile::exists(path("none.csv")));
}

TEST_F(ExportWriters, CsvOfAnEmptySheetIsJustTheMark) {
  // A sheet without cells gives no records at all, not one blank line. The call also shows that a
  // caller may pass no message string.
  ASSERT_TRUE(pq::write_csv(Workbook(), path("empty.csv"), nullptr));
  QFile f(path("empty.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(ExportWriters, FailedWritesLeaveWhatWasThereAndNoLitter) {
  QFile plain(path("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("a regular file");
  plain.close();
  // Directories that bear the target names cannot be replaced by a file. The inner level shows
  // afterwards that their contents were left alone.
  QDir(dir_.path()).mkpath("taken.xlsx/inner");
  QDir(dir_.path()).mkpath("taken.csv/inner");
  const Workbook wb = export_sample();
  for (const char* ext : {"xlsx", "csv"}) {
    const pq::FileType type = pq::file_type_for_path(QString("x.") + ext);
    // Three ways to fail: the parent is a regular file, the target itself is a directory, and the
    // parent does not exist.
    const QString targets[] = {path("plain/out.") + ext, path("taken.") + ext,
                               path("missing/out.") + ext};
    for (const QString& target : targets) {
      QString error;
      EXPECT_FALSE(pq::write_workbook(wb, target, type, &error)) << target.toStdString();
      EXPECT_TRUE(error.contains(target)) << error.toStdString();
    }
  }
  EXPECT_TRUE(QDir(path("taken.xlsx/inner")).exists());
  EXPECT_TRUE(QDir(path("taken.csv/inner")).exists());
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  EXPECT_EQ(plain.readAll(), "a regular file");
  // Also proves that "missing" was not created on the way. QDir sorts by name by default, so the
  // order of the list is fixed.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"plain", "taken.csv", "taken.xlsx"}));
}

TEST_F(ExportWriters, RewritingReplacesTheOldFile) {
  Workbook first;
  first.set_text(1, 1, 1, "old");
  // A second cell further out, at row 5 and column 5: if anything of the old file survived the
  // rewrite, the read-back would show more than the single "new" cell.
  first.set_text(1, 5, 5, "old");
  Workbook second;
  second.set_text(1, 1, 1, "new");
  for (const char* ext : {"xlsx", "csv"}) {
    const QString target = path("same.") + ext;
    const pq::FileType type = pq::file_type_for_path(target);
    ASSERT_TRUE(pq::write_workbook(first, target, type, nullptr));
    ASSERT_TRUE(pq::write_workbook(second, target, type, nullptr));
  }
  QString error;
  const QJsonDocument x = pq_test::run_python(kReadXlsx, {path("same.xlsx")}, &error);
  ASSERT_TRUE(x.isArray()) << error.toStdString();
  EXPECT_EQ(x[0]["cells"].toArray(), (QJsonArray{QJsonArray{1, 1, "new", "s", "General"}}));
  const QJsonDocument c = pq_test::run_python(kReadCsv, {path("same.csv")}, &error);
  EXPECT_EQ(c["rows"].toArray(), (QJsonArray{QJsonArray{"new"}}));
  // A temporary made for its owner alone would lose this bit if its mode were carried over. The
  // check needs a umask that leaves reading to others, such as 022.
  EXPECT_EQ(QFile::permissions(path("same.xlsx")) & QFileDevice::ReadOther, QFileDevice::ReadOther);
  EXPECT_EQ(
      QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
      2);
}

// Every writer gives its file the mode a new file gets from the umask, and a
// replaced file keeps the mode it had, as QSaveFile does.
TEST_F(ExportWriters, FileModeFollowsTheUmaskOrTheReplacedFile) {
  // Uses EXPECT because ASSERT cannot return from a lambda that yields a value. If stat fails, the
  // zeroed struct gives mode 0, which matches none of the modes expected below.
  const auto mode_of = [](const QString& file) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
    return st.st_mode & 0777;
  };
  Workbook wb;
  wb.set_text(1, 1, 1, "电压(V)");
  wb.set_number(1, 2, 1, 229.5);
  // umask can only be read by setting it; the 022 is replaced at once by the loop.
  const mode_t old_mask = ::umask(022);
  for (const mode_t mask : {mode_t(027), mode_t(002), mode_t(077)}) {
    ::umask(mask);
    for (const char* ext : {"XLS", "xlsx", "csv", "vts"}) {
      // The mask prints in decimal here and in the file names: 027 appears as 23 and 077 as 63.
      SCOPED_TRACE(std::string(ext) + " umask " + std::to_string(mask));
      const QString fresh = path(QString("new-%1.%2").arg(mask).arg(ext));
      ASSERT_TRUE(pq::write_workbook(wb, fresh, pq::file_type_for_path(fresh), nullptr));
      // The three masks give 0640, 0664 and 0600.
      EXPECT_EQ(mode_of(fresh), 0666 & ~mask);

      const QString kept = path(QString("kept-%1.%2").arg(mask).arg(ext));
      ASSERT_TRUE(pq::write_workbook(wb, kept, pq::file_type_for_path(kept), nullptr));
      // No mask in the loop produces 0604, so finding it after the second write means the mode
      // came from the replaced file.
      ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0604), 0);
      ASSERT_TRUE(pq::write_workbook(wb, kept, pq::file_type_for_path(kept), nullptr));
      EXPECT_EQ(mode_of(kept), 0604u);
    }
  }
  ::umask(old_mask);
}

}  // namespace

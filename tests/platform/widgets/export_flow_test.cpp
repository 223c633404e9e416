// The export of a table with a scripted dialog standing in for the user:
// cancel, success with the file read back by independent readers, the
// overwrite question, failed writes, the export folder and the proposed name.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <deque>

#include "platform/dialogs/export_dialogs.h"
#include "platform/grid/spreadsheet_grid.h"

namespace {

// Plays the user: answers the dialogs from a script and records what it saw.
class ScriptedUi : public pq::ExportUi {
 public:
  // Used up from the front, one entry for each file dialog. A nullopt entry is a cancel, and so is
  // an empty script, so an unexpected extra dialog ends the export instead of looping.
  std::deque<std::optional<pq::SaveChoice>> choices;
  std::deque<bool> overwrite_answers;
  // Not owned. It points at the folder variable handed to the export, which lets show_message()
  // record whether the folder had already moved when the message came up.
  const QString* watched_folder = nullptr;  // read when the message shows

  std::vector<std::pair<QString, QString>> dialogs;  // folder, proposed name
  QStringList overwrite_questions;
  QStringList messages;
  QStringList folder_at_message;

  std::optional<pq::SaveChoice> choose_file(const QString& folder,
                                            const QString& proposed_name) override {
    dialogs.push_back({folder, proposed_name});
    if (choices.empty()) return std::nullopt;
    // `auto` makes a copy here; a reference to front() would dangle after pop_front().
    auto choice = choices.front();
    choices.pop_front();
    return choice;
  }
  bool confirm_overwrite(const QString& path) override {
    overwrite_questions << path;
    // With no scripted answer the reply is "no", so a question the test did not foresee cannot
    // lead to a file being replaced.
    if (overwrite_answers.empty()) return false;
    const bool answer = overwrite_answers.front();
    overwrite_answers.pop_front();
    return answer;
  }
  void show_message(const QString& text) override {
    messages << text;
    // Grows in step with `messages` as long as the folder is watched from the start, so the same
    // index in both lists means the same message.
    if (watched_folder) folder_at_message << *watched_folder;
  }
};

pq::SaveChoice chosen(const QString& path, pq::FileType filter = pq::FileType::Excel97) {
  return {path, filter};
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so a comparison with "older export" fails for a
  // missing file as well as for a changed one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed ASSERT leaves just this helper; the calling test is marked as failed but goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Reads a workbook with Debian's Python readers: {sheet name: [[cell texts]]}.
QJsonObject read_back(const QString& path, const char* reader) {
  const char* script = R"PY(
import json, sys
path, reader = sys.argv[1], sys.argv[2]
out = {}
if reader == "xlrd":
    import xlrd
    book = xlrd.open_workbook(path)
    for sheet in book.sheets():
        out[sheet.name] = [[str(sheet.cell_value(r, c)) for c in range(sheet.ncols)]
                           for r in range(sheet.nrows)]
else:
    import openpyxl
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        out[sheet.title] = [["" if v is None else str(v) for v in row]
                            for row in sheet.iter_rows(values_only=True)]
print(json.dumps(out))
)PY";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, path, reader});
  // A timeout, a missing Python module or an unreadable workbook ends here. The empty object
  // returned also fails the callers' check that the book has one sheet.
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QString cell(const QJsonObject& book, const QString& sheet, int row, int column) {
  // Rows and columns count from 1 as in the grid, while the JSON arrays count from 0. A missing
  // sheet, row or column gives an empty string rather than a crash, since Qt's JSON lookups return
  // undefined values.
  return book.value(sheet).toArray().at(row - 1).toArray().at(column - 1).toString();
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    export_folder = dir.path();
    ui.watched_folder = &export_folder;
    grid.workbook();  // one sheet
    grid.set_text(1, 1, "时间");
    grid.set_text(1, 2, "电压(V)");
    grid.set_text(2, 1, "10-13 14:30:05");
    // Two decimals would show 229.996 as 230.00. The tests expect 229.996 back from the workbook
    // files, which proves that the stored value is exported and not the displayed text.
    grid.set_format(2, 2, "######0.00");
    grid.set_number(2, 2, 229.996);
  }

  QStringList files_in(const QString& folder) {
    // Hidden and system entries are included so that a leftover temporary file shows up under
    // whatever name it has; subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  QTemporaryDir dir;
  // Passed to the export by reference: it is where the dialog opens, and a successful export may
  // change it.
  QString export_folder;
  ScriptedUi ui;
  pq::SpreadsheetGrid grid;
  // Fixed so that proposed names are predictable: this moment gives 171013143005.
  const QDateTime now{QDate(2017, 10, 13), QTime(14, 30, 5)};
  // The values are the name prefix, the success message, whether the export folder moves to the
  // chosen file's folder, and whether that move waits until the message has been shown. The three
  // requests cover no move, a move before the message and a move after it.
  const pq::ExportRequest main_window{"数据", "导出常规数据成功！", false, false};
  const pq::ExportRequest records_window{"记录", "导出记录成功！", true, false};
  const pq::ExportRequest harmonics_window{"谐波数据", "导出谐波数据成功！", true, true};
};

TEST(ExportName, PrefixAndTwoDigitDateAndTime) {
  // The stamp is year, month, day, hour, minute and second, two digits each with leading zeros: 2
  // January 2009, 03:04:05 gives 090102030405. An empty prefix leaves just the bracketed stamp.
  const std::tuple<const char*, QDateTime, const char*> cases[] = {
      {"数据", {QDate(2017, 10, 13), QTime(14, 30, 5)}, "数据(171013143005)"},
      {"谐波数据", {QDate(2009, 1, 2), QTime(3, 4, 5)}, "谐波数据(090102030405)"},
      {"记录", {QDate(2030, 12, 31), QTime(23, 59, 59)}, "记录(301231235959)"},
      {"", {QDate(2000, 2, 29), QTime(0, 0, 0)}, "(000229000000)"},
  };
  for (const auto& [prefix, when, expected] : cases)
    EXPECT_EQ(pq::proposed_export_name(QString::fromUtf8(prefix), when), expected);
  // Two exports in the same second propose the same name.
  const QDateTime a(QDate(2017, 10, 13), QTime(14, 30, 5, 10));
  // The two times are 10 ms and 910 ms into the same second, and the name drops the milliseconds.
  EXPECT_EQ(pq::proposed_export_name("数据", a), pq::proposed_export_name("数据", a.addMSecs(900)));
}

TEST(ExportName, FileTypeFollowsTheExtensionElseTheFilter) {
  using pq::FileType;
  // Each case is path, filter, expected type. Where the extension is known, the filter is set to a
  // different type to show that the extension wins in either letter case. A missing or unknown
  // extension such as .txt falls back to the filter.
  const std::tuple<const char*, FileType, FileType> cases[] = {
      {"/o/a.XLS", FileType::Csv, FileType::Excel97},
      {"/o/a.xls", FileType::Xlsx, FileType::Excel97},
      {"/o/a.xlsx", FileType::Excel97, FileType::Xlsx},
      {"/o/a.CSV", FileType::Excel97, FileType::Csv},
      {"/o/a", FileType::Csv, FileType::Csv},
      {"/o/a.txt", FileType::Xlsx, FileType::Xlsx},
      {"/o/a.vts", FileType::Excel97, FileType::Excel97},
  };
  for (const auto& [path, filter, expected] : cases)
    EXPECT_EQ(pq::export_type_for({path, filter}), expected) << path;
}

TEST_F(ExportTest, CancelShowsNothingAndWritesNothing) {
  ui.choices = {std::nullopt};
  // The records request is used because its folder would move on success; an unchanged folder
  // therefore says something about the cancel.
  EXPECT_FALSE(pq::export_grid(grid, records_window, export_folder, ui, now));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].first, dir.path());
  EXPECT_EQ(ui.dialogs[0].second, "记录(171013143005)");
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_TRUE(files_in(dir.path()).isEmpty());
  EXPECT_EQ(export_folder, dir.path());

  ui.choices = {chosen("")};  // an empty path ends it the same way
  EXPECT_FALSE(pq::export_grid(grid, records_window, export_folder, ui, now));
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(export_folder, dir.path());
}

TEST_F(ExportTest, MainWindowExportWritesAnExcel97FileAndKeepsTheFolder) {
  // The folder has to exist beforehand: the export does not create it, as the "missing" target in
  // the failed-write test shows.
  QDir(dir.path()).mkdir("out");
  const QString path = dir.filePath("out/数据(171013143005).XLS");
  ui.choices = {chosen(path)};
  ASSERT_TRUE(pq::export_grid(grid, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.messages, QStringList{"导出常规数据成功！"});
  EXPECT_EQ(export_folder, dir.path()) << "the main window's export never moves the folder";
  EXPECT_TRUE(ui.overwrite_questions.isEmpty());

  const QJsonObject book = read_back(path, "xlrd");
  ASSERT_EQ(book.size(), 1);
  // The sheet's name is taken from the file, so the test does not depend on what a new grid calls
  // its first sheet.
  const QString sheet = book.keys().front();
  EXPECT_EQ(cell(book, sheet, 1, 1), "时间");
  EXPECT_EQ(cell(book, sheet, 1, 2), "电压(V)");
  EXPECT_EQ(cell(book, sheet, 2, 1), "10-13 14:30:05");
  // Exact equality is fair here: the file holds a double, and Python prints the shortest text that
  // reads back as the same double.
  EXPECT_EQ(cell(book, sheet, 2, 2).toDouble(), 229.996);
  EXPECT_EQ(files_in(dir.filePath("out")), QStringList{"数据(171013143005).XLS"})
      << "no temporary file left behind";
}

TEST_F(ExportTest, XlsxAndCsvFiltersWriteThoseFormats) {
  // One choice for each of the two exports below; the second call takes up the CSV entry.
  ui.choices = {chosen(dir.filePath("a.xlsx"), pq::FileType::Xlsx),
                chosen(dir.filePath("b.csv"), pq::FileType::Csv)};
  ASSERT_TRUE(pq::export_grid(grid, main_window, export_folder, ui, now));
  ASSERT_TRUE(pq::export_grid(grid, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.messages.size(), 2);

  const QJsonObject book = read_back(dir.filePath("a.xlsx"), "openpyxl");
  ASSERT_EQ(book.size(), 1);
  const QString sheet = book.keys().front();
  EXPECT_EQ(cell(book, sheet, 1, 2), "电压(V)");
  EXPECT_EQ(cell(book, sheet, 2, 2).toDouble(), 229.996);

  // Decoding as UTF-8 is part of the check, since the Chinese heading would not be found in
  // another encoding. Searching for substrings leaves quoting and line ends open.
  const QString csv = QString::fromUtf8(read_file(dir.filePath("b.csv")));
  EXPECT_TRUE(csv.contains("时间")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("10-13 14:30:05")) << csv.toStdString();
}

TEST_F(ExportTest, FolderFollowsTheChosenFileBeforeOrAfterTheMessage) {
  QDir(dir.path()).mkpath("records");
  QDir(dir.path()).mkpath("harmonics");
  const QString original = export_folder;

  ui.choices = {chosen(dir.filePath("records/记录.XLS"))};
  ASSERT_TRUE(pq::export_grid(grid, records_window, export_folder, ui, now));
  EXPECT_EQ(export_folder, dir.filePath("records"));
  ASSERT_EQ(ui.folder_at_message.size(), 1);
  EXPECT_EQ(ui.folder_at_message[0], dir.filePath("records")) << "records: before the message";

  ui.choices = {chosen(dir.filePath("harmonics/谐波数据.XLS"))};
  ASSERT_TRUE(pq::export_grid(grid, harmonics_window, export_folder, ui, now));
  // The first export moved the folder to "records", and the second dialog has to start from there.
  EXPECT_EQ(ui.dialogs.back().first, dir.filePath("records")) << "the dialog opens where it was";
  EXPECT_EQ(export_folder, dir.filePath("harmonics"));
  ASSERT_EQ(ui.folder_at_message.size(), 2);
  // The folder still reads "records" while the message is up and reads "harmonics" once the export
  // returns, which pins the order of the two steps.
  EXPECT_EQ(ui.folder_at_message[1], dir.filePath("records")) << "harmonics: after the message";
  EXPECT_EQ(ui.messages, (QStringList{"导出记录成功！", "导出谐波数据成功！"}));
  EXPECT_NE(export_folder, original);
}

TEST_F(ExportTest, AnExistingFileIsReplacedOnlyAfterAYes) {
  const QString path = dir.filePath("数据.XLS");
  write_file(path, "older export");

  // "No" brings the dialog back where the user was; then cancel.
  ui.choices = {chosen(path), std::nullopt};
  ui.overwrite_answers = {false};
  EXPECT_FALSE(pq::export_grid(grid, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.overwrite_questions, QStringList{path});
  ASSERT_EQ(ui.dialogs.size(), 2u);
  // The second dialog proposes the refused file's own name, extension included, instead of the
  // time-stamped name the first one had.
  EXPECT_EQ(ui.dialogs[1], std::make_pair(dir.path(), QString("数据.XLS")));
  EXPECT_EQ(read_file(path), "older export");
  EXPECT_TRUE(ui.messages.isEmpty());

  // The first export used up both scripts, so they are filled again. The message list was still
  // empty, so one success message is the whole list afterwards.
  ui.choices = {chosen(path)};
  ui.overwrite_answers = {true};
  ASSERT_TRUE(pq::export_grid(grid, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.messages, QStringList{"导出常规数据成功！"});
  const QJsonObject book = read_back(path, "xlrd");
  ASSERT_EQ(book.size(), 1);
  EXPECT_EQ(cell(book, book.keys().front(), 1, 1), "时间");
}

TEST_F(ExportTest, FailedWriteShowsNothingAndChangesNothing) {
  const QString plain = dir.filePath("plain");
  write_file(plain, "x");
  const QString a_directory = dir.filePath("a-directory.XLS");
  ASSERT_TRUE(QDir(dir.path()).mkpath("a-directory.XLS/inside"));
  // Three ways to fail: a parent that is a plain file, a parent folder that does not exist, and a
  // target that is itself a directory. The directory has something in it, so the checks at the end
  // can show that its contents survive.
  const QString targets[] = {plain + "/数据.XLS", dir.filePath("missing/数据.XLS"), a_directory};
  for (const QString& target : targets) {
    ui.choices = {chosen(target)};
    // Only an existing target can raise the question. The "yes" makes sure that the write itself
    // fails there, not the user's answer.
    ui.overwrite_answers = {true};
    // With this request a success would move the folder and show a message, so both checks below
    // can catch a failure that is treated as a success.
    EXPECT_FALSE(pq::export_grid(grid, records_window, export_folder, ui, now))
        << target.toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << target.toStdString();
    EXPECT_EQ(export_folder, dir.path()) << target.toStdString();
  }
  EXPECT_EQ(read_file(plain), "x");
  EXPECT_TRUE(QFileInfo(a_directory).isDir());
  EXPECT_TRUE(QFileInfo::exists(a_directory + "/inside"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// An .xls file holds 65536 rows: a longer sheet is refused with a message
// that says so, before any question or write, instead of losing its tail.
TEST_F(ExportTest, XlsOfMoreThan65536RowsIsRefusedAndNothingIsWritten) {
  pq::Workbook long_book;
  long_book.set_text(1, 1, 1, "序号");
  // Row 1 is the heading and the numbers fill rows 2 to 65537, so the sheet is exactly one row
  // over the limit.
  for (int row = 2; row <= 65537; ++row) long_book.set_number(1, row, 1, row - 1);
  long_book.add_sheet("谐波数据");
  long_book.set_number(2, 3, 3, 1.5);
  const QString existing = dir.filePath("记录.XLS");
  write_file(existing, "older export");

  // The three paths reach the Excel 97 type by ".XLS", by ".xls" and, without a suffix, through
  // the filter. The first one exists, so an overwrite question would be asked if the row check
  // came later.
  for (const QString& path : {existing, dir.filePath("new.xls"), dir.filePath("no-suffix")}) {
    // Hides the fixture's `ui`, so that messages and questions start empty for each path.
    ScriptedUi ui;
    ui.choices = {chosen(path, pq::FileType::Excel97)};
    ui.overwrite_answers = {true};
    QString folder = export_folder;
    EXPECT_FALSE(pq::export_workbook(long_book, records_window, folder, ui, now))
        << path.toStdString();
    // The count in the message includes the heading row, and the text names the format to choose
    // instead.
    EXPECT_EQ(ui.messages, QStringList{"共65537行，超过Excel 97-2003 (*.XLS)文件的65536行上限，"
                                       "请选择Excel 2007+ (*.xlsx)格式另存。"});
    EXPECT_TRUE(ui.overwrite_questions.isEmpty()) << "refused before anything is asked";
    EXPECT_EQ(folder, export_folder) << "the folder stays where it was";
  }
  EXPECT_EQ(read_file(existing), "older export");
  EXPECT_EQ(files_in(dir.path()), QStringList{"记录.XLS"}) << "nothing written, no temporary file";

  // The rows beyond the limit may be in any sheet.
  pq::Workbook second_sheet_long;
  second_sheet_long.add_sheet("记录");
  // A single cell in row 70000 is enough: the count follows the last used row, with the blank rows
  // above it included.
  second_sheet_long.set_number(2, 70000, 2, 1.0);
  ui.choices = {chosen(dir.filePath("b.XLS"))};
  EXPECT_FALSE(pq::export_workbook(second_sheet_long, main_window, export_folder, ui, now));
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("共70000行")) << ui.messages[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.XLS")));
}

TEST_F(ExportTest, SheetsThatFitTheXlsLimitOrGoToXlsxAreWritten) {
  pq::Workbook book;
  // Exactly 65536 filled rows, the largest sheet an .xls file can take.
  for (int row = 1; row <= 65536; ++row) book.set_number(1, row, 1, row);
  book.set_row_count(1, 80000);  // empty rows past the limit lose nothing
  ui.choices = {chosen(dir.filePath("full.XLS"))};
  ASSERT_TRUE(pq::export_workbook(book, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.messages, QStringList{"导出常规数据成功！"});

  // One row more would be refused as .xls, but the same book goes through as .xlsx.
  book.set_number(1, 65537, 1, 65537);
  ui.choices = {chosen(dir.filePath("long.xlsx"), pq::FileType::Xlsx)};
  ASSERT_TRUE(pq::export_workbook(book, main_window, export_folder, ui, now));
  EXPECT_EQ(ui.messages, (QStringList{"导出常规数据成功！", "导出常规数据成功！"}));
  const QJsonObject long_book = read_back(dir.filePath("long.xlsx"), "openpyxl");
  ASSERT_EQ(long_book.size(), 1);
  const QJsonArray rows = long_book.value(long_book.keys().front()).toArray();
  ASSERT_EQ(rows.size(), 65537);
  // Index 65536 is row 65537, the row past the .xls limit, so the tail was written. Comparing as
  // doubles accepts both "65537" and "65537.0".
  EXPECT_EQ(rows.at(65536).toArray().at(0).toString().toDouble(), 65537.0);
}

TEST_F(ExportTest, WriteThatRunsOutOfRoomLeavesTheExistingFile) {
  // 2000 rows by 20 columns make 40000 numbers, so that the output outgrows the 16 KiB limit set
  // below.
  for (int row = 1; row <= 2000; ++row)
    for (int column = 1; column <= 20; ++column) grid.set_number(row, column, row * column + 0.5);

  for (const char* name : {"数据.XLS", "数据.csv", "数据.xlsx"}) {
    ScriptedUi ui;
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromUtf8(name));
    write_file(path, "older export");

    // A file-size limit makes the write fail even for root, like a full disk.
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // the write fail with an error that the export can handle.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Copied so that the hard limit stays as it was; the soft limit can then be raised again
    // without special rights.
    struct rlimit small = old_limit;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The filter stays at Excel 97 for all three names, so CSV and XLSX are picked by the
    // extension.
    ui.choices = {chosen(path)};
    ui.overwrite_answers = {true};
    // The result is kept and checked later. The limit holds for the whole process, so it and the
    // signal handler are put back before any check can fail or write output.
    const bool written = pq::export_grid(grid, records_window, export_folder, ui, now);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(written) << name;
    EXPECT_TRUE(ui.messages.isEmpty()) << name;
    EXPECT_EQ(export_folder, dir.path()) << name;
    EXPECT_EQ(read_file(path), "older export") << name;
    EXPECT_EQ(files_in(folder.path()), QStringList{QString::fromUtf8(name)})
        << name << ": no temporary file left behind";
  }
}

}  // namespace

/*
 * Builds an .xlsx through libxlsxwriter in a hidden temporary file next to the target and moves it
 * into place at the end. XlsxFile::create opens that file and the workbook, add_sheet picks the
 * sheet the cell writers fill, and finish closes, checks and renames. The first failure stays in
 * failure_ and makes later sheet and cell calls return false, so a caller can stop writing and let
 * finish report the cause. write_xlsx drives this for a whole workbook.
 */
#include "platform/xlsx_writer.h"

#include <sys/stat.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/number_format.h"
#include "platform/xls/sheet_names.h"
#include "platform/zip_check.h"

namespace pq {

namespace {

constexpr qsizetype kMaxCellText = 32767;

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

// Cuts to at most n UTF-16 units without splitting a surrogate pair.
QString cut(const QString& s, qsizetype n) {
  if (s.size() <= n) return s;
  // A high surrogate as the last kept unit would lose its other half, so the cut moves one unit
  // earlier: with n = 32767 and a pair at indexes 32766 and 32767, 32766 units stay.
  if (n > 0 && s[n - 1].isHighSurrogate()) --n;
  return s.left(n);
}

// The process's umask, read without changing it where the system allows.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  // umask() tells the old value only by setting a new one, so the mask is 0 until the next call
  // puts it back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The mode the other writers (QSaveFile) give: a replaced file keeps its
// own, a new one gets 0666 less the umask.
mode_t export_file_mode(const QByteArray& target) {
  struct stat existing {};
  if (::stat(target.constData(), &existing) == 0) return existing.st_mode & 0777;
  return 0666 & ~current_umask();
}

}  // namespace

// The libxlsxwriter side of an XlsxFile. The destructor body runs before the members go, so an
// unfinished workbook is closed while its temporary file still exists, and QTemporaryFile then
// removes that file.
struct XlsxFile::Book {
  explicit Book(const QString& temp_pattern) : temp(temp_pattern) {}
  ~Book() {
    if (wb) workbook_close(wb);  // libxlsxwriter writes the file on close
  }
  // wb is cleared first because workbook_close frees the workbook even when it fails; the
  // destructor must not close it again.
  lxw_error close() {
    lxw_workbook* w = wb;
    wb = nullptr;
    return workbook_close(w);
  }
  QTemporaryFile temp;
  lxw_workbook* wb = nullptr;
  lxw_worksheet* sheet = nullptr;
  // The null entry stands for no format, so ids index the vector directly and the first format
  // made gets id 1.
  std::vector<lxw_format*> formats{nullptr};  // by id; 0 is general
};

// For /data/a.xlsx the pattern is /data/.a.xlsx.XXXXXX. Sharing the target's directory keeps both
// names on one file system, which rename() in finish needs.
XlsxFile::XlsxFile(const QString& path)
    : target_(path),
      book_(std::make_unique<Book>(QFileInfo(path).absolutePath() +
                                   QStringLiteral("/.%1.XXXXXX").arg(QFileInfo(path).fileName()))) {
}

XlsxFile::~XlsxFile() = default;

std::unique_ptr<XlsxFile> XlsxFile::create(const QString& path, QString* error) {
  if (QFileInfo(path).isDir()) {
    set_error(
        error,
        QCoreApplication::translate("pq::platform", "无法写入文件 %1：同名文件夹已存在").arg(path));
    return nullptr;
  }
  std::unique_ptr<XlsxFile> file(new XlsxFile(path));
  Book& book = *file->book_;
  if (!book.temp.open()) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                         .arg(path, book.temp.errorString()));
    return nullptr;
  }
  book.temp.close();  // libxlsxwriter reopens it by name
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // each row leaves memory once the next begins
  book.wb = workbook_new_opt(QFile::encodeName(book.temp.fileName()).constData(), &options);
  if (!book.wb) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1").arg(path));
    return nullptr;
  }
  return file;
}

// Records a result and tells whether anything has failed so far: true also for a good result after
// an earlier error. Later errors do not replace the first one.
bool XlsxFile::failed(int lxw_result) {
  if (failure_ == LXW_NO_ERROR) failure_ = lxw_result;
  return failure_ != LXW_NO_ERROR;
}

bool XlsxFile::add_sheet(const QString& name) {
  if (failure_ != LXW_NO_ERROR) return false;
  book_->sheet = workbook_add_worksheet(book_->wb, name.toUtf8().constData());
  return !failed(book_->sheet ? LXW_NO_ERROR : LXW_ERROR_SHEETNAME_ALREADY_USED);
}

// Two caches lead to an id: by pattern, then by the code the pattern turns into, so patterns with
// the same code share one format. General patterns are remembered too, as 0.
int XlsxFile::format(const QString& pattern) {
  if (pattern.isEmpty()) return 0;
  if (const auto known = format_ids_.constFind(pattern); known != format_ids_.cend()) return *known;
  const NumberFormat f(pattern);
  int id = 0;
  if (!f.is_general()) {
    // One spreadsheet format per code, shared by the patterns and sheets.
    const QString code = f.excel_code();
    // 0 can mean "not known" here because code_ids_ holds only ids of made formats, which start at
    // 1.
    id = code_ids_.value(code, 0);
    if (id == 0) {
      lxw_format* made = workbook_add_format(book_->wb);
      format_set_num_format(made, code.toUtf8().constData());
      id = static_cast<int>(book_->formats.size());
      book_->formats.push_back(made);
      code_ids_.insert(code, id);
    }
  }
  format_ids_.insert(pattern, id);
  return id;
}

// Rows and columns count from 1 here and from 0 in the library. `format` must be an id that
// format() of this object returned, since it indexes the vector unchecked.
bool XlsxFile::write_text(int row, int col, const QString& text, int format) {
  if (failure_ != LXW_NO_ERROR || !book_->sheet) return false;
  const QString fitting = text.size() > kMaxCellText ? cut(text, kMaxCellText) : text;
  if (fitting.size() != text.size()) ++truncated_;
  return !failed(worksheet_write_string(
      book_->sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
      fitting.toUtf8().constData(), book_->formats[static_cast<std::size_t>(format)]));
}

bool XlsxFile::write_number(int row, int col, double value, int format) {
  if (!std::isfinite(value)) return write_text(row, col, NumberFormat::non_finite_text(), format);
  if (failure_ != LXW_NO_ERROR || !book_->sheet) return false;
  return !failed(worksheet_write_number(book_->sheet, static_cast<lxw_row_t>(row - 1),
                                        static_cast<lxw_col_t>(col - 1), value,
                                        book_->formats[static_cast<std::size_t>(format)]));
}

bool XlsxFile::write_blank(int row, int col, int format) {
  if (failure_ != LXW_NO_ERROR || !book_->sheet) return false;
  return !failed(worksheet_write_blank(book_->sheet, static_cast<lxw_row_t>(row - 1),
                                       static_cast<lxw_col_t>(col - 1),
                                       book_->formats[static_cast<std::size_t>(format)]));
}

// Call it once and last: closing frees the sheet and the formats, and a second call finds no
// workbook and returns false. A failure leaves the target as it was; the temporary goes with the
// XlsxFile.
bool XlsxFile::finish(QString* error) {
  if (!book_->wb) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1").arg(target_));
    return false;
  }
  const lxw_error closed = book_->close();
  failed(closed);
  if (failure_ != LXW_NO_ERROR) {
    set_error(error,
              QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                  .arg(target_, QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(failure_)))));
    return false;
  }
  const QString temp_path = book_->temp.fileName();
  // libxlsxwriter does not notice every failed write (a full disk): check the
  // finished file before it replaces anything.
  if (!xlsx_is_complete(temp_path)) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1：文件写入不完整")
                         .arg(target_));
    return false;
  }
  // A temporary file is private to its owner; the export is not.
  const QByteArray temp_name = QFile::encodeName(temp_path);
  // The mode is set before the rename, so the export does not appear under its final name with the
  // temporary file's private mode.
  const QByteArray target_name = QFile::encodeName(QFileInfo(target_).absoluteFilePath());
  ::chmod(temp_name.constData(), export_file_mode(target_name));
  // rename() replaces the target in one step; the temporary goes away with it.
  if (std::rename(temp_name.constData(), target_name.constData()) != 0) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                         .arg(target_, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  book_->temp.setAutoRemove(false);
  set_error(error, truncated_ ? QCoreApplication::translate(
                                    "pq::platform", "%1 个文字单元格超过 32767 个字符，已截断")
                                    .arg(truncated_)
                              : QString());
  return true;
}

// A failed add or write ends the loops through `ok`, and finish still runs, as it closes the
// workbook and reports the stored failure.
bool write_xlsx(const Workbook& workbook, const QString& path, QString* error,
                const WriteStop& stop) {
  std::unique_ptr<XlsxFile> file = XlsxFile::create(path, error);
  if (!file) return false;
  bool ok = true;
  const QStringList names = excel_sheet_names(workbook);  // the same names as in .xls
  for (int s = 1; s <= workbook.sheet_count() && ok; ++s) {
    ok = file->add_sheet(names[s - 1]);
    // Maps the sheet's own format ids to those of the file. Id 0 stays 0, general, so the loop
    // starts at 1.
    std::vector<int> formats(static_cast<std::size_t>(workbook.format_count(s)), 0);
    for (int id = 1; id < workbook.format_count(s); ++id)
      formats[static_cast<std::size_t>(id)] = file->format(workbook.format_pattern(s, id));
    const int rows = workbook.used_rows(s);
    const int cols = workbook.used_columns(s);
    for (int r = 1; r <= rows && ok; ++r) {
      // Returning without finish drops the XlsxFile, which closes the workbook and removes the
      // temporary.
      if (stop && stop()) {
        set_error(error, write_stopped_message(path));
        return false;
      }
      for (int c = 1; c <= cols && ok; ++c) {
        const int format = formats[static_cast<std::size_t>(workbook.format_id(s, r, c))];
        switch (workbook.kind(s, r, c)) {
          case CellKind::Number:
            ok = file->write_number(r, c, workbook.number(s, r, c), format);
            break;
          case CellKind::Text:
            ok = file->write_text(r, c, workbook.raw_text(s, r, c), format);
            break;
          case CellKind::Empty:
            if (format) ok = file->write_blank(r, c, format);
            break;
        }
      }
    }
  }
  return file->finish(error);
}

}  // namespace pq

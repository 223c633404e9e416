#include "platform/xlsx_writer.h"

#include <sys/stat.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
  if (n > 0 && s[n - 1].isHighSurrogate()) --n;
  return s.left(n);
}

// The process's umask, read without changing it where the system allows.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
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

// Closes the workbook on every path; libxlsxwriter writes the file on close.
struct LxwWorkbook {
  lxw_workbook* wb = nullptr;
  ~LxwWorkbook() {
    if (wb) workbook_close(wb);
  }
  lxw_error close() {
    lxw_workbook* w = wb;
    wb = nullptr;
    return workbook_close(w);
  }
};

}  // namespace

bool write_xlsx(const Workbook& workbook, const QString& path, QString* error) {
  const QFileInfo target(path);
  if (target.isDir()) {
    set_error(error, QStringLiteral("无法写入文件 %1：同名文件夹已存在").arg(path));
    return false;
  }
  QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.%1.XXXXXX").arg(target.fileName()));
  if (!temp.open()) {
    set_error(error, QStringLiteral("无法写入文件 %1：%2").arg(path, temp.errorString()));
    return false;
  }
  temp.close();  // libxlsxwriter reopens it by name
  const QByteArray temp_name = QFile::encodeName(temp.fileName());

  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go out as they are written
  LxwWorkbook book;
  book.wb = workbook_new_opt(temp_name.constData(), &options);
  if (!book.wb) {
    set_error(error, QStringLiteral("无法写入文件 %1").arg(path));
    return false;
  }

  QHash<QString, lxw_format*> formats_by_code;
  qint64 truncated = 0;
  lxw_error failure = LXW_NO_ERROR;
  const QStringList names = excel_sheet_names(workbook);  // the same names as in .xls
  for (int s = 1; s <= workbook.sheet_count() && failure == LXW_NO_ERROR; ++s) {
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, names[s - 1].toUtf8().constData());
    if (!ws) {
      failure = LXW_ERROR_SHEETNAME_ALREADY_USED;
      break;
    }
    // One spreadsheet format per pattern, shared by the sheets.
    std::vector<lxw_format*> formats(workbook.format_count(s), nullptr);
    for (int id = 1; id < workbook.format_count(s); ++id) {
      const NumberFormat f(workbook.format_pattern(s, id));
      if (f.is_general()) continue;
      const QString code = f.excel_code();
      lxw_format*& shared = formats_by_code[code];
      if (!shared) {
        shared = workbook_add_format(book.wb);
        format_set_num_format(shared, code.toUtf8().constData());
      }
      formats[id] = shared;
    }

    const int rows = workbook.used_rows(s);
    const int cols = workbook.used_columns(s);
    for (int r = 1; r <= rows && failure == LXW_NO_ERROR; ++r) {
      for (int c = 1; c <= cols; ++c) {
        const CellKind kind = workbook.kind(s, r, c);
        lxw_format* format = formats[workbook.format_id(s, r, c)];
        const lxw_row_t row = static_cast<lxw_row_t>(r - 1);
        const lxw_col_t col = static_cast<lxw_col_t>(c - 1);
        lxw_error e = LXW_NO_ERROR;
        if (kind == CellKind::Number) {
          const double v = workbook.number(s, r, c);
          e = std::isfinite(v)
                  ? worksheet_write_number(ws, row, col, v, format)
                  : worksheet_write_string(
                        ws, row, col, NumberFormat::non_finite_text().toUtf8().constData(), format);
        } else if (kind == CellKind::Text) {
          QString text = workbook.raw_text(s, r, c);
          if (text.size() > kMaxCellText) {
            text = cut(text, kMaxCellText);
            ++truncated;
          }
          e = worksheet_write_string(ws, row, col, text.toUtf8().constData(), format);
        } else if (format) {
          e = worksheet_write_blank(ws, row, col, format);
        }
        if (e != LXW_NO_ERROR) {
          failure = e;
          break;
        }
      }
    }
  }
  const lxw_error closed = book.close();
  if (failure == LXW_NO_ERROR) failure = closed;
  if (failure != LXW_NO_ERROR) {
    set_error(
        error,
        QStringLiteral("无法写入文件 %1：%2").arg(path, QString::fromUtf8(lxw_strerror(failure))));
    return false;
  }
  // libxlsxwriter does not notice every failed write (a full disk): check the
  // finished file before it replaces anything.
  if (!xlsx_is_complete(temp.fileName())) {
    set_error(error, QStringLiteral("无法写入文件 %1：文件写入不完整").arg(path));
    return false;
  }
  // A temporary file is private to its owner; the export is not.
  const QByteArray target_name = QFile::encodeName(target.absoluteFilePath());
  ::chmod(temp_name.constData(), export_file_mode(target_name));
  // rename() replaces the target in one step; the temporary goes away with it.
  if (std::rename(temp_name.constData(), target_name.constData()) != 0) {
    set_error(error, QStringLiteral("无法写入文件 %1：%2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  temp.setAutoRemove(false);
  set_error(error, truncated
                       ? QStringLiteral("%1 个文字单元格超过 32767 个字符，已截断").arg(truncated)
                       : QString());
  return true;
}

}  // namespace pq

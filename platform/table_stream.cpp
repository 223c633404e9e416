#include "platform/table_stream.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/csv_writer.h"
#include "platform/export/export_flow.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "platform/xls/xls_writer.h"
#include "platform/zip_check.h"

namespace pq::journal {

namespace {

QString shown(const TableCell& cell) {
  if (const auto* t = std::get_if<QString>(&cell.value)) return *t;
  if (const auto* n = std::get_if<double>(&cell.value)) {
    if (!std::isfinite(*n)) return NumberFormat::non_finite_text();
    return cell.format.isEmpty() ? QString::number(*n, 'g', 9)
                                 : NumberFormat(cell.format).format(*n);
  }
  return QString();
}

class CsvStream final : public TableStream {
 public:
  explicit CsvStream(const QString& path) : file_(path) {}
  bool start(QString* error) {
    if (!file_.open(QIODevice::WriteOnly)) {
      *error = QStringLiteral("无法写入文件 %1：%2").arg(file_.fileName(), file_.errorString());
      return false;
    }
    file_.write("\xEF\xBB\xBF");
    return true;
  }
  bool add_row(const std::vector<TableCell>& cells) override {
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(cells.size()));
    for (const TableCell& c : cells) fields << shown(c);
    ++rows_;
    return file_.write(csv_line(fields) + "\r\n") >= 0;
  }
  bool finish(QString* error) override {
    if (!file_.commit()) {
      *error = QStringLiteral("无法写入文件 %1：%2").arg(file_.fileName(), file_.errorString());
      return false;
    }
    return true;
  }

 private:
  QSaveFile file_;
};

class XlsxStream final : public TableStream {
 public:
  XlsxStream(const QString& path)
      : target_(path),
        temp_(QFileInfo(path).absolutePath() +
              QStringLiteral("/.%1.XXXXXX").arg(QFileInfo(path).fileName())) {}
  ~XlsxStream() override {
    if (book_) workbook_close(book_);
  }
  bool start(const QString& sheet, QString* error) {
    if (!temp_.open()) {
      *error = QStringLiteral("无法写入文件 %1：%2").arg(target_, temp_.errorString());
      return false;
    }
    temp_.close();  // libxlsxwriter opens it by name
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // each row leaves memory once the next begins
    book_ = workbook_new_opt(QFile::encodeName(temp_.fileName()).constData(), &options);
    if (book_) sheet_ = workbook_add_worksheet(book_, sheet.toUtf8().constData());
    if (!book_ || !sheet_) {
      *error = QStringLiteral("无法写入文件 %1").arg(target_);
      return false;
    }
    return true;
  }
  bool add_row(const std::vector<TableCell>& cells) override {
    if (failure_ != LXW_NO_ERROR) return false;
    if (rows_ >= Workbook::kMaxRows) {
      failure_ = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
      return false;
    }
    const auto row = static_cast<lxw_row_t>(rows_);
    for (std::size_t c = 0; c < cells.size() && failure_ == LXW_NO_ERROR; ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      const TableCell& cell = cells[c];
      if (const auto* t = std::get_if<QString>(&cell.value)) {
        failure_ = worksheet_write_string(sheet_, row, col, t->toUtf8().constData(), nullptr);
      } else if (const auto* n = std::get_if<double>(&cell.value)) {
        failure_ = std::isfinite(*n)
                       ? worksheet_write_number(sheet_, row, col, *n, format(cell.format))
                       : worksheet_write_string(
                             sheet_, row, col, NumberFormat::non_finite_text().toUtf8().constData(),
                             nullptr);
      }
    }
    ++rows_;
    return failure_ == LXW_NO_ERROR;
  }
  bool finish(QString* error) override {
    lxw_workbook* book = book_;
    book_ = nullptr;
    const lxw_error closed = workbook_close(book);
    if (failure_ == LXW_NO_ERROR) failure_ = closed;
    if (failure_ != LXW_NO_ERROR) {
      *error = QStringLiteral("无法写入文件 %1：%2")
                   .arg(target_, QString::fromUtf8(lxw_strerror(failure_)));
      return false;
    }
    if (!xlsx_is_complete(temp_.fileName())) {
      *error = QStringLiteral("无法写入文件 %1：文件写入不完整").arg(target_);
      return false;
    }
    QFile::setPermissions(temp_.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(temp_.fileName()).constData(),
                    QFile::encodeName(QFileInfo(target_).absoluteFilePath()).constData()) != 0) {
      *error = QStringLiteral("无法写入文件 %1：%2")
                   .arg(target_, QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    temp_.setAutoRemove(false);
    return true;
  }

 private:
  lxw_format* format(const QString& pattern) {
    if (pattern.isEmpty()) return nullptr;
    lxw_format*& f = formats_[pattern];
    if (!f) {
      f = workbook_add_format(book_);
      format_set_num_format(f, NumberFormat(pattern).excel_code().toUtf8().constData());
    }
    return f;
  }

  QString target_;
  QTemporaryFile temp_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_error failure_ = LXW_NO_ERROR;
  QHash<QString, lxw_format*> formats_;
};

// The .XLS format holds 65536 rows: small enough to gather and write whole.
class XlsStream final : public TableStream {
 public:
  XlsStream(const QString& path, const QString& sheet) : path_(path) {
    book_.set_sheet_name(1, sheet);
  }
  bool add_row(const std::vector<TableCell>& cells) override {
    if (rows_ >= kXlsMaxRows) return false;
    const int row = static_cast<int>(++rows_);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const int col = static_cast<int>(c) + 1;
      const TableCell& cell = cells[c];
      if (const auto* t = std::get_if<QString>(&cell.value)) {
        book_.set_text(1, row, col, *t);
      } else if (const auto* n = std::get_if<double>(&cell.value)) {
        book_.set_number(1, row, col, *n);
        if (!cell.format.isEmpty()) book_.set_format(1, row, col, cell.format);
      }
    }
    return true;
  }
  bool finish(QString* error) override {
    if (rows_ > kXlsMaxRows) {
      *error = too_many_rows_for_xls_message(static_cast<int>(rows_));
      return false;
    }
    QString note;
    if (!write_workbook(book_, path_, FileType::Excel97, &note)) {
      *error = note;
      return false;
    }
    return true;
  }

 private:
  QString path_;
  Workbook book_;
};

}  // namespace

std::unique_ptr<TableStream> TableStream::create(const QString& path, FileType type,
                                                 const QString& sheet, QString* error) {
  if (QFileInfo(path).isDir()) {
    *error = QStringLiteral("无法写入文件 %1：同名文件夹已存在").arg(path);
    return nullptr;
  }
  switch (type) {
    case FileType::Csv: {
      auto s = std::make_unique<CsvStream>(path);
      if (!s->start(error)) return nullptr;
      return s;
    }
    case FileType::Xlsx: {
      auto s = std::make_unique<XlsxStream>(path);
      if (!s->start(sheet, error)) return nullptr;
      return s;
    }
    case FileType::Excel97:
      return std::make_unique<XlsStream>(path, sheet);
    default:
      *error = QStringLiteral("无法写入文件 %1：不支持的文件类型").arg(path);
      return nullptr;
  }
}

}  // namespace pq::journal

/*
 * Turns rows of cells into a .csv, .xlsx or .XLS file through one interface. create() picks the
 * stream for the file type and readies it, add_row() is then called once per row, and finish()
 * puts the file in place. The .csv and .xlsx streams pass rows on as they come, while the .XLS
 * stream fills a Workbook that is written in finish(). The base class holds the path, the row
 * count and the stop callback, which is asked before a row is taken and again at the start of
 * finish().
 */
#include "platform/table_stream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "platform/csv_writer.h"
#include "platform/export/export_flow.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "platform/xls/sheet_names.h"
#include "platform/xls/xls_writer.h"
#include "platform/xlsx_writer.h"

namespace pq {

namespace {

// The text of a cell in a .csv file, where a number's format has to be applied now because the
// file cannot carry it. An empty cell gives an empty field, so later columns keep their place.
QString shown(const TableCell& cell) {
  if (const auto* t = std::get_if<QString>(&cell.value)) return *t;
  if (const auto* n = std::get_if<double>(&cell.value)) {
    if (!std::isfinite(*n)) return NumberFormat::non_finite_text();
    // Without a format up to nine significant digits are kept: 1/3 gives "0.333333333" and
    // 1234567890 gives "1.23456789e+09".
    return cell.format.isEmpty() ? QString::number(*n, 'g', 9)
                                 : NumberFormat(cell.format).format(*n);
  }
  return QString();
}

class CsvStream final : public TableStream {
 public:
  explicit CsvStream(const QString& path) : file_(path) {}
  bool start(QString* error) {
    // QSaveFile writes to a temporary file and discards it when destroyed without commit(), so
    // dropping the stream leaves an existing target as it was.
    if (!file_.open(QIODevice::WriteOnly)) {
      *error = QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                   .arg(file_.fileName(), file_.errorString());
      return false;
    }
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding. Its result
    // need not be checked here: a failed write makes commit() fail.
    file_.write("\xEF\xBB\xBF");
    return true;
  }
  bool add_row(const std::vector<TableCell>& cells) override {
    if (stopped()) return false;
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(cells.size()));
    for (const TableCell& c : cells) fields << shown(c);
    ++rows_;
    return file_.write(csv_line(fields) + "\r\n") >= 0;
  }
  bool finish(QString* error) override {
    if (stopped()) return stopped_failure(error);
    // commit() also fails after an earlier write error, so a caller that ignored a false from
    // add_row() still learns of it here.
    if (!file_.commit()) {
      *error = QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                   .arg(file_.fileName(), file_.errorString());
      return false;
    }
    error->clear();
    return true;
  }

 private:
  QSaveFile file_;
};

// Row by row through the one .xlsx writer.
class XlsxStream final : public TableStream {
 public:
  explicit XlsxStream(std::unique_ptr<XlsxFile> file) : file_(std::move(file)) {}
  bool add_row(const std::vector<TableCell>& cells) override {
    if (stopped()) return false;
    // Rows and columns count from 1, so the counter is raised before use.
    const int row = static_cast<int>(++rows_);
    bool ok = true;
    // The first cell that fails ends the row; the row has been counted by then.
    for (std::size_t c = 0; c < cells.size() && ok; ++c) {
      const int col = static_cast<int>(c) + 1;
      const TableCell& cell = cells[c];
      const int format = file_->format(cell.format);
      if (const auto* t = std::get_if<QString>(&cell.value))
        ok = file_->write_text(row, col, *t, format);
      else if (const auto* n = std::get_if<double>(&cell.value))
        ok = file_->write_number(row, col, *n, format);
      else if (format)
        ok = file_->write_blank(row, col, format);
    }
    return ok;
  }
  bool finish(QString* error) override {
    if (stopped()) return stopped_failure(error);
    return file_->finish(error);
  }

 private:
  std::unique_ptr<XlsxFile> file_;
};

// The .XLS format holds 65536 rows: small enough to gather and write whole.
class XlsStream final : public TableStream {
 public:
  explicit XlsStream(const QString& sheet) { book_.set_sheet_name(1, sheet); }
  bool add_row(const std::vector<TableCell>& cells) override {
    if (rows_ >= kXlsMaxRows || stopped()) return false;
    const int row = static_cast<int>(++rows_);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const int col = static_cast<int>(c) + 1;
      const TableCell& cell = cells[c];
      if (const auto* t = std::get_if<QString>(&cell.value)) {
        book_.set_text(1, row, col, *t);
      } else if (const auto* n = std::get_if<double>(&cell.value)) {
        book_.set_number(1, row, col, *n);
        // Only numbers take their format along here; texts go in without one and empty cells leave
        // no trace in the workbook.
        if (!cell.format.isEmpty()) book_.set_format(1, row, col, cell.format);
      }
    }
    return true;
  }
  bool finish(QString* error) override {
    if (stopped()) return stopped_failure(error);
    if (rows_ > kXlsMaxRows) {
      *error = too_many_rows_for_xls_message(static_cast<int>(rows_));
      return false;
    }
    // The stop callback goes along because the real writing happens here, after the last row.
    return write_workbook(book_, path_, FileType::Excel97, error, stop_);
  }

 private:
  Workbook book_;
};

}  // namespace

std::unique_ptr<TableStream> TableStream::create(const QString& path, FileType type,
                                                 const QString& sheet, QString* error,
                                                 WriteStop stop) {
  // Asked first because the .XLS stream does not touch the disk before finish(): a folder of that
  // name would otherwise go unnoticed until the rows had been gathered.
  if (QFileInfo(path).isDir()) {
    *error =
        QCoreApplication::translate("pq::platform", "无法写入文件 %1：同名文件夹已存在").arg(path);
    return nullptr;
  }
  std::unique_ptr<TableStream> made;
  switch (type) {
    case FileType::Csv: {
      auto s = std::make_unique<CsvStream>(path);
      if (!s->start(error)) return nullptr;
      made = std::move(s);
      break;
    }
    case FileType::Xlsx: {
      std::unique_ptr<XlsxFile> file = XlsxFile::create(path, error);
      if (!file) return nullptr;
      // The name as the whole-workbook writers would give it.
      if (!file->add_sheet(excel_sheet_names(QStringList{sheet}).front())) {
        file->finish(error);
        return nullptr;
      }
      made = std::make_unique<XlsxStream>(std::move(file));
      break;
    }
    case FileType::Excel97:
      made = std::make_unique<XlsStream>(sheet);
      break;
    default:
      *error = QCoreApplication::translate("pq::platform", "无法写入文件 %1：不支持的文件类型")
                   .arg(path);
      return nullptr;
  }
  // Set after construction, so a stream's constructor and start() cannot use them. The .XLS stream
  // learns its target from path_ alone, and the others need it for the message of a stopped write.
  made->path_ = path;
  made->stop_ = std::move(stop);
  return made;
}

}  // namespace pq

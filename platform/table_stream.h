// A table written row by row to .csv or .xlsx without holding it in memory,
// or to .XLS (at most 65536 rows, gathered and written at the end). The file
// is written beside its target under a temporary name and takes the target's
// place only in finish(): an abandoned, stopped or failed table changes
// nothing.
#pragma once

#include <QString>
#include <memory>
#include <variant>
#include <vector>

#include "platform/workbook_io.h"
#include "platform/write_stop.h"

namespace pq {

// An empty cell, a text, or a number with its number format ("" = general).
struct TableCell {
  std::variant<std::monostate, QString, double> value;
  QString format;
  static TableCell text(QString t) { return {std::move(t), {}}; }
  static TableCell number(double v, QString f = {}) { return {v, std::move(f)}; }
};

class TableStream {
 public:
  virtual ~TableStream() = default;
  // `sheet` names the sheet (.xlsx, .XLS). Null with *error when the file
  // cannot be started. `stop` is asked at every row and while the file is
  // finished: true ends the write, and finish() then fails.
  static std::unique_ptr<TableStream> create(const QString& path, FileType type,
                                             const QString& sheet, QString* error,
                                             WriteStop stop = {});
  // The next row. False once a write failed or the table was stopped
  // (finish() then says why).
  virtual bool add_row(const std::vector<TableCell>& cells) = 0;
  // Completes the file and puts it in place. False with *error otherwise;
  // true with a note in *error when the format could not hold everything
  // (see xlsx_writer.h, xls/xls_writer.h).
  virtual bool finish(QString* error) = 0;
  qint64 rows() const { return rows_; }

 protected:
  bool stopped() const { return stop_ && stop_(); }
  bool stopped_failure(QString* error) const {
    *error = write_stopped_message(path_);
    return false;
  }

  QString path_;
  WriteStop stop_;
  qint64 rows_ = 0;
};

}  // namespace pq

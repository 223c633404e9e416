/*
 * Turns cell texts into quoted, comma-separated UTF-8 and puts a sheet on disk through a temporary
 * file. Rows gather in one buffer that is flushed in blocks, and the target is replaced only by
 * the commit at the end, so every earlier return leaves it as it was. Single lines and whole
 * sheets share the same quoting of fields.
 */
#include "platform/csv_writer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace pq {

namespace {

bool needs_quotes(const QString& field) {
  for (QChar c : field)
    if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') return true;
  return !field.isEmpty() && (field.front() == u' ' || field.back() == u' ');
}

void append_field(QByteArray& out, const QString& field) {
  if (!needs_quotes(field)) {
    out += field.toUtf8();
    return;
  }
  QString quoted = field;
  // Doubling comes before the outer quotes are added, which must stay single: a"b becomes "a""b".
  quoted.replace(u'"', QStringLiteral("\"\""));
  out += '"';
  out += quoted.toUtf8();
  out += '"';
}

}  // namespace

QByteArray csv_line(const QStringList& fields) {
  QByteArray out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    append_field(out, fields[i]);
  }
  return out;
}

bool write_csv(const Workbook& workbook, const QString& path, QString* error, int sheet,
               const WriteStop& stop) {
  auto fail = [&](const QString& why) {
    if (error)
      *error = QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2").arg(path, why);
    return false;
  };
  if (!workbook.has_sheet(sheet))
    return fail(QCoreApplication::translate("pq::platform", "工作表 %1 不存在").arg(sheet));
  if (QFileInfo(path).isDir())
    return fail(QCoreApplication::translate("pq::platform", "同名文件夹已存在"));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  // The byte order mark starts the first block, so it is written once, ahead of row 1.
  QByteArray chunk("\xEF\xBB\xBF");
  const int rows = workbook.used_rows(sheet);
  const int cols = workbook.used_columns(sheet);
  for (int r = 1; r <= rows; ++r) {
    if (stop && stop()) {
      file.cancelWriting();
      if (error) *error = write_stopped_message(path);
      return false;
    }
    for (int c = 1; c <= cols; ++c) {
      if (c > 1) chunk += ',';
      append_field(chunk, workbook.text(sheet, r, c));
    }
    chunk += "\r\n";
    // Flushes once the buffer passes 1 MiB, and at the last row so that no remainder stays behind.
    if (chunk.size() > (1 << 20) || r == rows) {
      if (file.write(chunk) != chunk.size()) return fail(file.errorString());
      chunk.clear();
    }
  }
  // Without rows the loop never flushes, and the file holds the byte order mark alone.
  if (rows == 0 && file.write(chunk) != chunk.size()) return fail(file.errorString());
  // Only here does the new file take the target's place; a failure is still reported like the
  // others.
  if (!file.commit()) return fail(file.errorString());
  if (error) error->clear();
  return true;
}

}  // namespace pq

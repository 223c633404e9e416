/*
 * Formats write records as text lines and appends them to a file opened unbuffered, so each line
 * goes out as it is written.
 */
#include "sim/write_log_file.h"

namespace pq::sim {

QByteArray write_log_line(const WriteRecord& record) {
  QByteArray line = QByteArray::number(record.first) + ' ' + record.data.toHex() + ' ';
  if (record.accepted())
    line += "ok";
  else
    line += "error " + QByteArray::number(static_cast<int>(record.result));
  return line + '\n';
}

// Append mode keeps the lines of an earlier run.
bool WriteLogFile::open(const QString& path, QString* error) {
  file_.setFileName(path);
  if (file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return true;
  *error = QStringLiteral("cannot open the write log %1: %2").arg(path, file_.errorString());
  return false;
}

// Needs an open that succeeded.
void WriteLogFile::append(const WriteRecord& record) {
  file_.write(write_log_line(record));
  file_.flush();
}

}  // namespace pq::sim

// pqsim --write-log: every write the instrument handles, one line each,
// appended to a file that a test outside the process reads back.
#pragma once

#include <QFile>
#include <QString>

#include "sim/register_model.h"

namespace pq::sim {

// "<first register> <data bytes in hex> ok" or "... error <code>", e.g.
// "0 00000001 ok" for a lock of page 1.
QByteArray write_log_line(const WriteRecord& record);

class WriteLogFile {
 public:
  // Opens `path` for appending; false with `error` set when it cannot.
  bool open(const QString& path, QString* error);
  // Appends the record's line and flushes it, so a reader sees it at once.
  void append(const WriteRecord& record);

 private:
  QFile file_;
};

}  // namespace pq::sim

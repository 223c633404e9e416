// The versions the crash-safety test writes and checks: version k of a
// workbook or a params file, written by the program's own writers.
#pragma once

#include <QString>

#include "params/config_file.h"
#include "params/param_table.h"
#include "platform/vts_file.h"
#include "platform/workbook.h"
#include "platform/workbook_io.h"

namespace pq_test {

// A record-list-like sheet big enough that a save takes a few milliseconds;
// A1 holds the version.
inline pq::Workbook version_workbook(int version) {
  pq::Workbook book;
  book.set_sheet_name(1, QStringLiteral("记录"));
  for (int row = 1; row <= 600; ++row)
    for (int col = 1; col <= 20; ++col) book.set_number(1, row, col, row * 0.25 + col);
  book.set_number(1, 1, 1, version);
  book.set_text(1, 601, 1, QStringLiteral("第%1版").arg(version));
  return book;
}

// The params file of version k: its first value holds k.
inline QByteArray version_params(int version) {
  std::vector<pq::params::ReadValue> values;
  for (const pq::params::ValueSlot& slot : pq::params::value_slots())
    values.push_back({&slot, slot.wire == pq::params::WireKind::Int32 ? 1.0 : 253.5});
  values.front().value = version;
  return pq::params::format_config(QStringLiteral("PQA-30 V2.105"), values);
}

inline bool save_version(const QString& kind, const QString& path, int version, QString* error) {
  if (kind == QLatin1String("params"))
    return pq::params::write_config_file(path, version_params(version), error);
  const pq::FileType type = kind == QLatin1String("vts")   ? pq::FileType::Vts
                            : kind == QLatin1String("xls") ? pq::FileType::Excel97
                                                           : pq::FileType::Xlsx;
  QString note;
  const bool ok = pq::write_workbook(version_workbook(version), path, type, &note);
  if (!ok && error) *error = note;
  return ok;
}

}  // namespace pq_test

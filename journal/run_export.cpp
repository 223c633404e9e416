/*
 * Writes one journaled run to a table file: a heading row, then a row for each poll or gap.
 * export_run works out the row count first, then creates the table, adds rows as the journal reads
 * them out, and closes with finish, whose result decides success.
 */
#include "journal/run_export.h"

#include <QTimeZone>
#include <charconv>
#include <cstdlib>

#include "journal/table_stream.h"
#include "live/live_block.h"
#include "platform/export/export_flow.h"
#include "platform/xls/xls_writer.h"

namespace pq::journal {

QStringList run_export_headings() {
  QStringList headings;
  for (int col = 1; col <= live::kLogColumns; ++col)
    headings << QString::fromUtf8(live::kLogHeadings[static_cast<std::size_t>(col - 1)]).trimmed();
  headings << QStringLiteral("值26");
  return headings;
}

// The extra row is the headings: 100 polls and 2 gaps make 103.
qint64 run_export_rows(const RunSummary& run) { return run.polls + run.gaps + 1; }

// Goes by the offset passed in, not this computer's zone: t_ms 0 at 28800 s gives 1970-01-01
// 08:00:00.000.
QString poll_time_text(qint64 t_ms, int utc_offset_s) {
  return QDateTime::fromMSecsSinceEpoch(t_ms, Qt::OffsetFromUTC, utc_offset_s)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Widening 0.1f directly would show as 0.10000000149011612. to_chars writes the shortest digits
// that still name the float, "0.1", and those are read as the double.
double shortest_double(float value) {
  char text[32];
  // One byte is held back for the terminator, which to_chars does not write.
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

bool export_run(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                QString* error, const std::function<void(qint64, qint64)>& progress) {
  const qint64 total = run_export_rows(run);
  // Checked before the table is created, so a run too long for the format starts no file.
  if (type == FileType::Excel97 && total > kXlsMaxRows) {
    *error = too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(total, INT_MAX)));
    return false;
  }
  auto table = TableStream::create(path, type, kRunSheetName, error);
  if (!table) return false;
  std::vector<TableCell> cells;
  for (const QString& h : run_export_headings()) cells.push_back(TableCell::text(h));
  bool ok = table->add_row(cells);
  qint64 done = 1;
  journal.read_polls(run.id, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                     [&](const PollRow& row) {
                       cells.clear();
                       cells.push_back(TableCell::text(poll_time_text(row.t_ms, run.utc_offset_s)));
                       if (row.gap) {
                         cells.push_back(TableCell::text(kGapText));
                       } else {
                         for (float v : row.values)
                           cells.push_back(TableCell::number(shortest_double(v)));
                       }
                       ok = table->add_row(cells);
                       // With the heading already counted, the first report comes at row 4096,
                       // after 4095 polls and gaps.
                       if (progress && ++done % 4096 == 0) progress(done, total);
                       return ok;
                     });
  if (!table->finish(error)) return false;
  if (progress) progress(total, total);
  return true;
}

}  // namespace pq::journal

// A run's polls as a table: a row a poll with its time and all values of the
// live block, a failed poll as a row saying so.
#include <algorithm>
#include <climits>
#include <limits>

#include "platform/export/export_flow.h"
#include "platform/table_stream.h"
#include "platform/xls/xls_writer.h"
#include "run_export/run_export.h"

namespace pq::run_export {

using namespace pq::journal;

qint64 run_export_rows(const RunSummary& run) { return run.polls + run.gaps + 1; }

namespace {

// The polls of `run` with from_ms <= t < to_ms, `total` rows with the headings.
bool write_polls(Journal& journal, const RunSummary& run, qint64 from_ms, qint64 to_ms,
                 qint64 total, const QString& path, FileType type, QString* error,
                 const std::function<void(qint64, qint64)>& progress, const WriteStop& stop) {
  if (type == FileType::Excel97 && total > kXlsMaxRows) {
    *error = too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(total, INT_MAX)));
    return false;
  }
  auto table = TableStream::create(path, type, run_sheet_name(), error, stop);
  if (!table) return false;
  std::vector<TableCell> cells;
  for (const QString& h : run_export_headings()) cells.push_back(TableCell::text(h));
  bool ok = table->add_row(cells);
  qint64 done = 1;
  const bool read = journal.read_polls(run.id, from_ms, to_ms, [&](const PollRow& row) {
    cells.clear();
    cells.push_back(TableCell::text(poll_time_text(row.t_ms, run.utc_offset_s)));
    if (row.gap) {
      cells.push_back(TableCell::text(gap_text()));
    } else {
      for (float v : row.values) cells.push_back(TableCell::number(shortest_double(v)));
    }
    ok = table->add_row(cells);
    if (++done % 4096 == 0 && progress) progress(done, total);
    return ok;
  });
  if (ok && !read) {
    // The file stays as it was: a table cut short is not an export of the run.
    *error = damaged_journal_message(journal.path(), done - 1);
    return false;
  }
  if (!table->finish(error)) return false;
  if (progress) progress(total, total);
  return true;
}

}  // namespace

bool export_polls(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                  QString* error, const std::function<void(qint64, qint64)>& progress,
                  const WriteStop& stop) {
  return write_polls(journal, run, std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max(), run_export_rows(run), path, type, error,
                     progress, stop);
}

bool export_polls_between(Journal& journal, const RunSummary& run, qint64 from_ms, qint64 to_ms,
                          const QString& path, FileType type, QString* error,
                          const std::function<void(qint64, qint64)>& progress,
                          const WriteStop& stop) {
  // Counted first: the .XLS ceiling is decided before anything is written.
  qint64 rows = 1;
  journal.read_polls(run.id, from_ms, to_ms, [&](const PollRow&) {
    ++rows;
    return !stop || !stop();
  });
  return write_polls(journal, run, from_ms, to_ms, rows, path, type, error, progress, stop);
}

}  // namespace pq::run_export

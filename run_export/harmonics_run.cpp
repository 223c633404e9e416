// A harmonics run: its acquisitions one after another, each as the harmonics
// window's table and its waveforms as numbers.
#include <algorithm>
#include <climits>

#include "harmonics/acquisition_capture.h"
#include "harmonics/harmonic_table.h"
#include "platform/export/export_flow.h"
#include "platform/table_stream.h"
#include "platform/xls/xls_writer.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

namespace {

using RowSink = std::function<bool(const std::vector<TableCell>&)>;

// The rows of the harmonic table of one acquisition, cell for cell as the
// harmonics window's export holds them.
bool harmonic_table_rows(const harmonics::AcquisitionCaptureDoc& doc, const RowSink& add) {
  harmonics::HarmonicWorkbookView view;
  harmonics::replay_acquisition(doc, view);
  const Workbook& book = view.workbook();
  const int columns = book.used_columns(1);
  std::vector<TableCell> cells;
  bool ok = true;
  for (int row = 1; row <= book.used_rows(1) && ok; ++row) {
    cells.assign(static_cast<std::size_t>(columns), TableCell{});
    for (int col = 1; col <= columns; ++col) {
      TableCell& cell = cells[static_cast<std::size_t>(col - 1)];
      switch (book.kind(1, row, col)) {
        case CellKind::Text:
          cell = TableCell::text(book.raw_text(1, row, col));
          break;
        case CellKind::Number:
          cell = TableCell::number(book.number(1, row, col), book.format(1, row, col));
          break;
        case CellKind::Empty:
          break;
      }
    }
    while (!cells.empty() && std::holds_alternative<std::monostate>(cells.back().value))
      cells.pop_back();
    ok = add(cells);
  }
  return ok;
}

// Every acquisition of a harmonics run, one after another. A damaged one is a
// row saying so; the others are written all the same. False when a row could
// not be written, or with *none when the run keeps no acquisition.
bool harmonics_rows(Journal& journal, const RunSummary& run, const RowSink& add, bool* none) {
  *none = true;
  bool ok = true;
  for (const Capture& c : journal.captures(run.id)) {
    if (c.what != harmonics::kAcquisitionCapture) continue;
    if (!*none) ok = ok && add({});
    *none = false;
    ok = ok && add({TableCell::text(acquisition_time_text()),
                    TableCell::text(poll_time_text(c.t_ms, run.utc_offset_s))});
    const std::optional<harmonics::AcquisitionCaptureDoc> doc =
        harmonics::parse_acquisition_capture(c.payload);
    if (!doc) {
      ok = ok && add({TableCell::text(damaged_acquisition_text())});
      continue;
    }
    ok = ok && harmonic_table_rows(*doc, add);
    std::vector<TableCell> cells;
    for (const QString& h : waveform_export_headings()) cells.push_back(TableCell::text(h));
    ok = ok && add(cells);
    // A sample is a count times the instrument's float coefficient: no more
    // precise than a float, written as the shortest number of that float.
    const auto sample = [](double v) {
      return TableCell::number(shortest_double(static_cast<float>(v)));
    };
    for (std::size_t n = 0; n < doc->voltage_samples.size() && ok; ++n)
      ok = add({TableCell::number(static_cast<double>(n + 1)), sample(doc->voltage_samples[n]),
                sample(doc->current_samples[n])});
  }
  return ok && !*none;
}

qint64 harmonics_row_count(Journal& journal, const RunSummary& run) {
  qint64 rows = 0;
  bool none = true;
  harmonics_rows(
      journal, run,
      [&](const std::vector<TableCell>&) {
        ++rows;
        return true;
      },
      &none);
  return rows;
}

bool export_harmonics(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                      QString* error, const WriteStop& stop) {
  const qint64 total = harmonics_row_count(journal, run);
  if (total == 0) {
    *error = QCoreApplication::translate("pq::run_export", "该记录没有保存谐波数据！");
    return false;
  }
  if (type == FileType::Excel97 && total > kXlsMaxRows) {
    *error = too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(total, INT_MAX)));
    return false;
  }
  auto table = TableStream::create(path, type, run_sheet_name(), error, stop);
  if (!table) return false;
  bool none = true;
  harmonics_rows(
      journal, run, [&](const std::vector<TableCell>& cells) { return table->add_row(cells); },
      &none);
  return table->finish(error);
}

}  // namespace

RunKind harmonics_run_kind() {
  RunKind kind;
  kind.id = harmonics::kHarmonicsRun;
  // Made at the table's first use, after the language is installed.
  kind.caption = QCoreApplication::translate("pq::run_export", "谐波");
  kind.kept = [](const RunSummary& run) { return run.captures; };
  kind.rows = harmonics_row_count;
  // A few thousand rows an acquisition.
  kind.write = written_whole(export_harmonics);
  return kind;
}

}  // namespace pq::run_export

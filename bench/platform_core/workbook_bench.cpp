// The record list at full size: 65536 rows x 137 numbers. Filling it through
// set_number, its memory per cell, and writing it as .vts, .xlsx and .csv.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/csv_writer.h"
#include "platform/vts_file.h"
#include "platform/workbook.h"
#include "platform/xlsx_writer.h"

namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 137;
// As a double, 65536 x 137 = 8978432 cells, so the per-cell and rate counters divide without
// integer truncation.
constexpr double kCells = double(kRows) * kColumns;

// Rows and columns count from 1. Each value depends on both, for instance row 2, column 3 holds
// 0.002 + 4.5 = 4.502.
void fill(pq::Workbook& wb) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) wb.set_number(1, r, c, r * 0.001 + c * 1.5);
}

// The record list as a download leaves it: formatted columns, all filled.
const pq::Workbook& record_list() {
  // Built once, on the first call, and then shared by the benchmarks that write or load; they must
  // call this before their timed loop, or the build would be timed.
  static const pq::Workbook wb = [] {
    pq::Workbook w;
    w.set_sheet_name(1, "记录");
    // The format is interned once and its id reused for columns 2 to 137, which saves a string
    // lookup per cell. Column 1 gets no format.
    const int id = w.intern_format(1, "######0.000");
    for (int r = 1; r <= kRows; ++r)
      for (int c = 2; c <= kColumns; ++c) w.set_format_id(1, r, c, id);
    fill(w);
    w.set_row_count(1, kRows);
    return w;
  }();
  return wb;
}

void BM_FillRecordList(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new workbook each round makes the timing include growing the storage from empty, and also
    // releasing it when the round ends.
    pq::Workbook wb;
    fill(wb);
    bytes = wb.memory_bytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_cell"] = double(bytes) / kCells;
  state.counters["cells_per_s"] =
      benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillRecordList)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename Write>
void write_file(benchmark::State& state, const QString& name, Write write) {
  // Fetching the list here, before the loop, keeps its construction out of the measured time.
  const pq::Workbook& wb = record_list();
  QTemporaryDir dir;
  const QString path = dir.filePath(name);
  for (auto _ : state) {
    QString error;
    if (!write(wb, path, &error)) state.SkipWithError(error.toStdString().c_str());
  }
  // Every round writes to the same path, so this is the size of one file, in units of 1e6 bytes.
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_WriteVts(benchmark::State& state) { write_file(state, "data.vts", pq::save_vts); }
BENCHMARK(BM_WriteVts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadVts(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("data.vts");
  // The file to load is made before the loop, so that only reading is timed.
  pq::save_vts(record_list(), path, nullptr);
  for (auto _ : state) {
    pq::Workbook wb;
    QString error;
    if (!pq::load_vts(path, &wb, &error)) state.SkipWithError(error.toStdString().c_str());
  }
}
BENCHMARK(BM_LoadVts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteXlsx(benchmark::State& state) {
  write_file(state, "记录.xlsx", [](const pq::Workbook& wb, const QString& path, QString* error) {
    return pq::write_xlsx(wb, path, error);
  });
}
BENCHMARK(BM_WriteXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteCsv(benchmark::State& state) {
  write_file(state, "记录.csv", [](const pq::Workbook& wb, const QString& path, QString* error) {
    return pq::write_csv(wb, path, error);
  });
}
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

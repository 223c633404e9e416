// Writing the full record list (65536 records x 137 numeric columns) as .xls.
// Reports the file size and the resident memory the write adds on top of the
// filled workbook.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "bench/support/process_memory.h"
#include "platform/workbook.h"
#include "platform/xls/xls_writer.h"

namespace {

using pq::bench::reset_peak;
using pq::bench::status_mb;

// Filled once, column by column, with the format passed as text for each cell. Row 1000, column 2
// holds 1 + 3 = 4.
const pq::Workbook& record_list() {
  static const pq::Workbook wb = [] {
    pq::Workbook w;
    for (int c = 2; c <= 137; ++c) {
      for (int r = 1; r <= 65536; ++r) {
        w.set_format(1, r, c, QStringLiteral("######0.000###"));
        w.set_number(1, r, c, r * 0.001 + c * 1.5);
      }
    }
    // Column 1 holds the row's own number, without a format. Row 65536 is the last one an .xls
    // sheet can hold.
    for (int r = 1; r <= 65536; ++r) w.set_number(1, r, 1, r);
    return w;
  }();
  return wb;
}

void BM_WriteXls_65536x137(benchmark::State& state) {
  const pq::Workbook& wb = record_list();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("records.xls"));
  // Read after the list is built, so the list's own memory belongs to the baseline. The peak is
  // reset next, before any write, because VmHWM would otherwise still include the build.
  const double base_mb = status_mb("VmRSS");
  reset_peak();
  for (auto _ : state) {
    QString error;
    if (!pq::write_xls(wb, path, &error)) state.SkipWithError(error.toStdString().c_str());
  }
  state.counters["file_MB"] = QFile(path).size() / (1024.0 * 1024.0);
  state.counters["workbook_rss_MB"] = base_mb;
  // The highest peak over all the rounds, less the baseline, not an average per write.
  state.counters["write_extra_peak_MB"] = status_mb("VmHWM") - base_mb;
  state.counters["cells_per_s"] =
      benchmark::Counter(65536.0 * 137, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteXls_65536x137)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

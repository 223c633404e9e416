// The record list at full size: 65536 large-layout records decoded and written
// into the list's 137 columns (time, memory), block by block as the download
// hands them over; and the whole download against the in-process instrument.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "records/data_call.h"
#include "records/record_decode.h"
#include "records/record_list.h"
#include "sim/record_memory.h"
#include "support/sequence_harness.h"

namespace {

using namespace pq::records;

constexpr int kRecords = 65536;

// The records as the instrument sends them, generated once.
const QByteArray& large_log() {
  static const QByteArray bytes = [] {
    const pq::sim::RecordMemory memory(7, kRecords, pq::sim::RecordLayout::Large);
    QByteArray out;
    out.reserve(kRecords * 548);
    for (int i = 0; i < kRecords; ++i) out += memory.record(i, i % 1000 == 0);
    return out;
  }();
  return bytes;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Decoding alone: 65536 blocks of one record, as the large layout reads them.
void BM_DecodeLargeRecords(benchmark::State& state) {
  const QByteArray& log = large_log();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kRecords; ++i) {
      const RecordBlock block =
          decode_records(RecordLayout::Large, log.constData() + i * 548, 1, i + 1);
      sum += block.values[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records_per_s"] =
      benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeLargeRecords)->Unit(benchmark::kMillisecond);

// Decoding and filling the list: the work the window does for a whole log.
void BM_DecodeAndFillList(benchmark::State& state) {
  const QByteArray& log = large_log();
  std::size_t bytes = 0;
  std::vector<double> block_us;
  block_us.reserve(kRecords);
  for (auto _ : state) {
    block_us.clear();
    pq::Workbook book = blank_record_list();
    SheetCells cells(book);
    QElapsedTimer block_clock;
    for (int i = 0; i < kRecords; ++i) {
      block_clock.start();
      const RecordBlock block =
          decode_records(RecordLayout::Large, log.constData() + i * 548, 1, i + 1);
      write_record_rows(cells, block);
      block_us.push_back(block_clock.nsecsElapsed() / 1000.0);
    }
    finish_record_list(cells, kRecords);
    bytes = book.memory_bytes();
    benchmark::DoNotOptimize(bytes);
  }
  const double cells = double(kRecords) * 137;
  state.counters["cells_per_s"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["list_MiB"] = double(bytes) / (1024.0 * 1024.0);
  state.counters["bytes_per_cell"] = double(bytes) / cells;
  // One block's work (a large block is one record): the GUI's share per block.
  std::sort(block_us.begin(), block_us.end());
  state.counters["block_us_median"] = block_us[block_us.size() / 2];
  state.counters["block_us_p999"] = block_us[block_us.size() * 999 / 1000];
  state.counters["block_us_max"] = block_us.back();
  state.counters["peak_rss_MiB"] = double(peak_rss_kb()) / 1024.0;
}
BENCHMARK(BM_DecodeAndFillList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole download against the instrument in this process (no line time):
// the sequence's own cost per block, the instrument generating its records
// included.
class FillingView : public DownloadView {
 public:
  void download_begun() override {}
  void download_sized(int, RecordLayout) override {}
  void rows_decoded(const RecordBlock& block) override {
    SheetCells cells(book);
    write_record_rows(cells, block);
  }
  void progress(int, int) override {}
  void download_finished(const DownloadSummary& s) override { rows = s.rows; }
  void download_aborted() override {}
  pq::Workbook book = blank_record_list();
  int rows = 0;
};

void BM_DownloadInProcess(benchmark::State& state) {
  const bool large = state.range(0) == 1;
  const int count = large ? 4780 : 23400;  // 20 pages either way
  for (auto _ : state) {
    pq::sim::SimConfig config;
    config.model.record_count = count;
    config.model.layout = large ? pq::sim::RecordLayout::Large : pq::sim::RecordLayout::Small;
    pq::test::SequenceHarness harness(config, {1, 1, 115200});
    harness.prompter.set_fallback(pq::PromptAnswer::Ok);
    FillingView view;
    DataCallSequence sequence{pq::ViewChannel<DownloadView>(view)};
    harness.run(sequence);
    if (view.rows != count) state.SkipWithError("download incomplete");
  }
  state.counters["records_per_s"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DownloadInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

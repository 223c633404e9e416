// The power-quality report of a week polled once a second (604800 polls, an
// hour missing each day): the statistics streamed from a source that makes
// each poll when asked (as a journal's cursor would), then the PDF.
// Counters: the polls, and the peak resident memory the run added (MB).
// Goal: under 5 s and 200 MB for the whole report.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <cmath>

#include "report/pdf_report.h"
#include "support/process_memory.h"

namespace {

constexpr std::int64_t kWeek = 604800;

// One poll a second for a week; each day's 13th hour is missing.
class WeekSource : public pq::report::PollSource {
 public:
  bool next(pq::quality::PolledValues& p) override {
    while (i_ < kWeek && (i_ % 86400) / 3600 == 12) ++i_;
    if (i_ >= kWeek) return false;
    const double x = static_cast<double>(i_);
    p.time_ms = t0_ + i_ * 1000;
    p.voltage = {221 + 4 * std::sin(x / 7000), 219 + 3 * std::sin(x / 9000),
                 222 + 5 * std::sin(x / 5000)};
    p.frequency = 50 + 0.05 * std::sin(x / 600);
    p.thd_u = 3 + std::sin(x / 20000);
    ++i_;
    return true;
  }

 private:
  std::int64_t t0_ = QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toMSecsSinceEpoch();
  std::int64_t i_ = 0;
};

pq::report::ReportInput input() {
  pq::report::ReportInput in;
  in.title.instrument = QStringLiteral("PD194Z-9SY");
  in.title.connection = QStringLiteral("COM3，9600");
  in.title.program_version = QStringLiteral("bench");
  in.title.generated = QDateTime::currentDateTime();
  in.options.nominal_v = 220;
  pq::report::HarmonicSnapshot h;
  h.time = QDateTime::currentDateTime();
  h.thd_u = 3;
  h.voltage.assign(50, 0.2);
  h.voltage[0] = 100;
  in.harmonics = h;
  return in;
}

void BM_WeekReport(benchmark::State& state) {
  QTemporaryDir dir;
  const pq::report::ReportInput in = input();
  double added_mb = 0;
  std::int64_t polls = 0;
  for (auto _ : state) {
    pq::bench::reset_peak();
    const double before = pq::bench::status_mb("VmRSS");
    WeekSource source;
    const pq::quality::PollReport r = pq::report::gather(source, in.options);
    polls = r.polls;
    if (!pq::report::write_pdf_report(dir.filePath(QStringLiteral("week.pdf")), in, r))
      state.SkipWithError("the PDF was not written");
    added_mb = std::max(added_mb, pq::bench::status_mb("VmHWM") - before);
  }
  state.counters["polls"] = static_cast<double>(polls);
  state.counters["peak_added_MB"] = added_mb;
  state.counters["peak_total_MB"] = pq::bench::status_mb("VmHWM");
}
BENCHMARK(BM_WeekReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WeekStatisticsOnly(benchmark::State& state) {
  const pq::report::ReportInput in = input();
  for (auto _ : state) {
    WeekSource source;
    benchmark::DoNotOptimize(pq::report::gather(source, in.options).polls);
  }
}
BENCHMARK(BM_WeekStatisticsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A week's patrol polled once a second (604800 polls, a sag, a failed poll, an
// outage) redrawn by the journal window's trend at five zoom levels: the whole
// week, a day, an hour, a minute and ten seconds around the sag, with one and
// with three values. Each redraw reads its view afresh from the journal and
// draws it (QCustomPlot, offscreen). Goal: under 50 ms a redraw; memory flat
// (the resident set after the redraws against before them). The week is
// written once (minutes) and kept in $XDG_DATA_HOME/pqdesk-tests.
#include <benchmark/benchmark.h>

#include <memory>

#include "journal/week_run.h"
#include "journal_window/trend_view.h"
#include "support/process_memory.h"

namespace {

using pq::journal_window::TrendView;

struct Week {
  std::unique_ptr<pq::journal::Journal> journal;
  pq::test::WeekRun run;
  Week() {
    QString error;
    journal = pq::test::open_week(&run, &error);
    if (!journal) qFatal("%s", qPrintable(error));
  }
};

Week& week() {
  static Week w;
  return w;
}

constexpr qint64 kSpans[] = {0, 86400000, 3600000, 60000, 10000};  // 0: the whole week

void BM_TrendRedraw(benchmark::State& state) {
  Week& w = week();
  TrendView view;
  view.resize(1200, 500);
  view.show();
  std::vector<int> values{0};
  if (state.range(1) > 1) values = {0, 1, 7};
  view.show_run(w.journal.get(), w.journal->run(w.run.run), 0);
  view.set_values(values);
  const qint64 span = kSpans[state.range(0)];
  const qint64 centre = w.run.sag_ms;
  // Warm: the first read of a span fills the page cache.
  if (span) view.zoom_to(centre - span / 2, centre + span / 2);
  const double before = pq::bench::status_mb("VmRSS");
  qint64 shift = 0;
  for (auto _ : state) {
    // A view of the same width a little further on each time: read afresh.
    shift = (shift + 1000) % 20000;
    if (span)
      view.zoom_to(centre - span / 2 + shift, centre + span / 2 + shift);
    else
      view.show_whole_run();
  }
  state.counters["single_polls"] = view.single_polls() ? 1 : 0;
  state.counters["rss_added_MB"] = pq::bench::status_mb("VmRSS") - before;
}
BENCHMARK(BM_TrendRedraw)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 3}})
    ->ArgNames({"zoom", "values"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

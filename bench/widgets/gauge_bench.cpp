// Speed of a needle-gauge redraw at its heaviest: a full circle with a
// gradient sector of 361 radial lines over a dial background, a tick on every
// degree and the value text, at the wait dialog's size and at 400 x 400.
// Also a whole sweep of the wait dialog's own gauge, 0 to 150. Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "widgets/bkcprog.h"
#include "widgets/gauge_persistence.h"
#include "widgets/system_colors.h"

namespace {

void BM_GaugeFullRedraw(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  pq::bkCProg g;
  g.resize(side, side);
  g.show();
  g.set_CircleColor(pq::ole_color(230, 230, 230));
  g.set_TickStyle(pq::gauge::kLineTicks);
  g.set_TickFrequency(0.25f);  // every degree
  g.set_ShowValue(true);
  g.set_ShowNeedle(true);
  g.set_value(100);
  for (auto _ : state) g.Repaint();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaugeFullRedraw)->Arg(93)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_WaitDialogGaugeSweep(benchmark::State& state) {
  pq::bkCProg g;
  g.resize(93, 93);
  g.show();
  pq::PropertyBag design;
  design.read_file(QStringLiteral(":/widgets/bkCProg1.gauge"), nullptr);
  g.read_properties(design, pq::gauge::screen_twips_per_pixel());
  for (auto _ : state)
    for (int v = 0; v <= 150; ++v) g.set_value(v);
  state.SetItemsProcessed(state.iterations() * 151);
}
BENCHMARK(BM_WaitDialogGaugeSweep)->Unit(benchmark::kMillisecond);

}  // namespace

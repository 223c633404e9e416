// Speed of the grid and the chart at the sizes the windows reach: the record
// list's 65536 x 137 numbers filled cell by cell, and a two-series trend of
// 65536 points redrawn after each new point. Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"

namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 137;

void BM_GridFillRecordList(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<pq::SpreadsheetGrid>();
    grid->resize(800, 600);
    grid->show();
    QApplication::processEvents();
    state.ResumeTiming();

    for (int row = 1; row <= kRows; ++row)
      for (int column = 1; column <= kColumns; ++column)
        grid->set_number(row, column, row * 0.25 + column);
    QApplication::processEvents();  // the view hears of the fill and repaints

    state.PauseTiming();
    state.counters["bytes_per_cell"] =
        double(grid->workbook().memory_bytes()) / (double(kRows) * kColumns);
    grid.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_GridFillRecordList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridScrollFullList(benchmark::State& state) {
  pq::SpreadsheetGrid grid;
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      grid.set_number(row, column, row * 0.25 + column);
  grid.resize(1200, 800);
  grid.show();
  QApplication::processEvents();
  int row = 1;
  for (auto _ : state) {
    row = (row + 4099) % kRows + 1;
    grid.select_cell(row, 1 + row % kColumns);
    grid.show_active_cell();
    grid.repaint();
  }
}
BENCHMARK(BM_GridScrollFullList)->Unit(benchmark::kMillisecond);

std::unique_ptr<pq::ChartView> trend_chart(int points) {
  auto chart = std::make_unique<pq::ChartView>();
  chart->resize(1000, 400);
  chart->set_series_count(2);
  chart->set_series_label(0, "U");
  chart->set_series_label(1, "I");
  chart->set_series_color(0, QColor(255, 0, 0));
  chart->set_series_color(1, QColor(0, 0, 255));
  chart->set_window_length(points);
  for (int i = 0; i < points; ++i)
    chart->append_point({220.0f + (i % 50) * 0.1f, 5.0f + (i % 30) * 0.01f},
                        QStringLiteral("%1").arg(i));
  chart->show();
  QApplication::processEvents();
  return chart;
}

void BM_ChartAppend(benchmark::State& state) {
  for (auto _ : state) {
    pq::ChartView chart;
    chart.set_series_count(2);
    for (int i = 0; i < kRows; ++i)
      chart.append_point({220.0f + (i % 50) * 0.1f, 5.0f}, QStringLiteral("12:00:00"));
    benchmark::DoNotOptimize(chart.point_count());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ChartAppend)->Unit(benchmark::kMillisecond);

// One poll of a long patrol: a point goes on and the chart redraws.
void BM_ChartAppendAndRedraw(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  auto chart = trend_chart(points);
  int i = 0;
  for (auto _ : state) {
    chart->append_point({221.0f + (i % 7), 5.5f}, QStringLiteral("13:00:00"));
    chart->redraw();
    QApplication::processEvents();  // the widget shows the new picture
    ++i;
  }
}
BENCHMARK(BM_ChartAppendAndRedraw)->Arg(1000)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

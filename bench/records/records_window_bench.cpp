// The records window at full size, offscreen: 65536 large-layout records
// (137 columns) downloaded from the in-process instrument into the list and
// the chart, and the list exported, with the longest time the GUI thread was
// held up (the gap between ticks of a 1 ms timer) next to the totals; the
// chart redraw from the full list; and the window's way of filling the grid
// against filling it cell by cell through the grid's setters.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "bench/support/process_memory.h"
#include "platform/chart/chart_view.h"
#include "platform/export/export_flow.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "records/frm_data.h"
#include "records/record_chart.h"
#include "records/record_list.h"
#include "session/session.h"
#include "sim/sim_peer.h"

namespace {

using pq::bench::status_mb;

using namespace pq;
using namespace pq::records;

constexpr int kRecords = 65536;

// The longest gap between ticks of a 1 ms timer on the GUI thread while it runs.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, clock_.restart()); });
    clock_.start();
    timer_.start();
  }
  qint64 longest_ms() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

// Runs the event loop (a real one: QTest's waits sleep between passes, which
// the stall meter would count) until `done`; false on time-out.
bool run_until(const std::function<bool()>& done, int timeout_ms) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Answers every message box with OK (the time estimate and the summary).
void answer_messages() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w);
        box && box->isVisible() && box->button(QMessageBox::Ok))
      box->button(QMessageBox::Ok)->click();
}

class FileUi : public ExportUi {
 public:
  explicit FileUi(QString path) : path_(std::move(path)) {}
  std::optional<SaveChoice> choose_file(const QString&, const QString&) override {
    return SaveChoice{path_, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString&) override {}

 private:
  QString path_;
};

// The whole window: download, then export.
void BM_WindowDownloadAndExport_65536x137(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    sim::SimConfig config;
    config.model.seed = 7;
    config.model.record_count = kRecords;
    config.model.layout = sim::RecordLayout::Large;
    app::SessionOptions options;
    options.settings_path = dir.filePath("para.vts");
    options.list_ports = [] { return std::vector<SerialPortEntry>{{3, "/dev/pq-bench"}}; };
    options.peer = std::make_shared<sim::SimPeer>(config);
    options.export_ui = [&dir](QWidget*) {
      return std::make_unique<FileUi>(dir.filePath("list.XLS"));
    };
    app::Session session(options);
    session.set_link_settings({1, 3, 115200, 0, 0, 0}, 0);
    auto* window = new frm_data(session);
    window->set_template_path(QStringLiteral(PQ_BIN_DIR "/data.vts"));
    window->resize(1600, 1000);
    window->show();
    QApplication::processEvents();
    const double rss_before = status_mb("VmRSS");

    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, &answer_messages);
    answers.start(20);
    int rows = 0;
    QObject::connect(window, &frm_data::list_completed, [&rows](int r) { rows = r; });

    QElapsedTimer clock;
    qint64 download_stall = 0;
    {
      StallMeter stall;
      clock.start();
      window->findChild<QAbstractButton*>("Command1(0)")->click();
      run_until([&] { return window->state() == frm_data::State::Idle; }, 900000);
      download_stall = stall.longest_ms();
    }
    const double download_s = clock.elapsed() / 1000.0;
    if (rows != kRecords) {
      state.SkipWithError("the download did not complete");
      delete window;
      return;
    }
    const double rss_list = status_mb("VmRSS");
    const double list_mb = window->record_list()->workbook().memory_bytes() / (1024.0 * 1024.0);

    qint64 export_stall = 0;
    {
      StallMeter stall;
      clock.restart();
      window->findChild<QAbstractButton*>("Command1(2)")->click();
      run_until([&] { return !window->exporting(); }, 900000);
      export_stall = stall.longest_ms();
    }
    const double export_s = clock.elapsed() / 1000.0;

    state.counters["download_s"] = download_s;
    state.counters["download_longest_gui_stall_ms"] = double(download_stall);
    state.counters["export_s"] = export_s;
    state.counters["export_longest_gui_stall_ms"] = double(export_stall);
    state.counters["list_workbook_MB"] = list_mb;
    state.counters["rss_added_by_download_MB"] = rss_list - rss_before;
    state.counters["chart_points"] = window->record_chart()->chart()->point_count();
    delete window;
  }
}
BENCHMARK(BM_WindowDownloadAndExport_65536x137)->Unit(benchmark::kSecond)->Iterations(1);

// A full list: 65536 rows of 137 numbers.
Workbook full_list() {
  Workbook book = blank_record_list();
  for (int c = 2; c <= 137; ++c)
    for (int r = 1; r <= kRecords; ++r) book.set_number(1, r, c, r * 0.001 + c);
  book.set_row_count(1, kRecords);
  return book;
}

// What the export's copy of a full list costs the GUI thread.
void BM_FullListCopy(benchmark::State& state) {
  const Workbook list = full_list();
  for (auto _ : state) {
    Workbook copy(list);
    benchmark::DoNotOptimize(copy.sheet_count());
  }
}
BENCHMARK(BM_FullListCopy)->Unit(benchmark::kMillisecond);

void BM_ChartRedrawFromFullList(benchmark::State& state) {
  const Workbook list = full_list();
  RecordChart chart;
  chart.resize(1200, 500);
  chart.show();
  QApplication::processEvents();
  for (auto _ : state) {
    chart.re_chart(list, 1);
    QApplication::processEvents();  // the chart is painted
  }
  state.counters["points"] = chart.chart()->point_count();
}
BENCHMARK(BM_ChartRedrawFromFullList)->Unit(benchmark::kMillisecond);

// The grid filled as the download hands it over, one record a block, the
// list scrolled to the last row (no repaint in between: what the blocks cost
// the GUI thread on top of drawing): through the grid's cell setters with a
// select and scroll per block, or as the window does it (into the workbook,
// one changed rectangle per block, one select and scroll per turn of the
// event loop, here every 64 blocks).
void fill_list(benchmark::State& state, bool window_way) {
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<SpreadsheetGrid>();
    grid->set_workbook(blank_record_list());
    grid->resize(1200, 600);
    grid->show();
    QApplication::processEvents();
    state.ResumeTiming();
    for (int row = 1; row <= kRecords; ++row) {
      if (window_way) {
        Workbook& book = grid->model()->workbook();
        for (int c = 2; c <= 137; ++c) book.set_number(1, row, c, row * 0.001 + c);
        grid->model()->mark_range_changed(row, 1, row, 137);
        if (row % 64 == 0 || row == kRecords) {
          grid->select_cell(row, 1);
          grid->show_active_cell();
        }
      } else {
        for (int c = 2; c <= 137; ++c) grid->set_number(row, c, row * 0.001 + c);
        grid->select_cell(row, 1);
        grid->show_active_cell();
      }
    }
    QApplication::processEvents();  // one repaint at the end
    state.PauseTiming();
    state.counters["list_MB"] = grid->workbook().memory_bytes() / (1024.0 * 1024.0);
    grid.reset();
    state.ResumeTiming();
  }
}

void BM_GridFillThroughCellSetters(benchmark::State& state) { fill_list(state, false); }
void BM_GridFillAsTheWindowDoes(benchmark::State& state) { fill_list(state, true); }
BENCHMARK(BM_GridFillThroughCellSetters)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridFillAsTheWindowDoes)->Unit(benchmark::kMillisecond)->Iterations(2);

// One frame of the full list: the grid repainted, scrolled to its end.
void BM_FullListRepaint(benchmark::State& state) {
  SpreadsheetGrid grid;
  grid.set_workbook(full_list());
  grid.resize(1200, 600);
  grid.show();
  grid.select_cell(kRecords, 1);
  grid.show_active_cell();
  QApplication::processEvents();
  for (auto _ : state) grid.repaint();
}
BENCHMARK(BM_FullListRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

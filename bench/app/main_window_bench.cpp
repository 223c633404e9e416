// The main window under load.
//  - Patrol with delay 0 against pqsim on a pseudo-terminal paced at 115200
//    baud: polls per second, and their ratio to the wire limit of one poll
//    (8 bytes out, 113 back, 10 bits a byte).
//  - A repaint of the whole window, and one more poll's display work, with a
//    full 65536-row log table and a 65536-point trend.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "app/session.h"
#include "live/live_block.h"
#include "live/log_table.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "widgets/window_fonts.h"

namespace {

constexpr double kBaud = 115200;
constexpr double kPollBytes = 8 + 113;
const double kWireLimit = kBaud / (kPollBytes * 10);  // polls per second

void BM_PatrolAgainstPqsim(benchmark::State& state) {
  QTemporaryDir dir;
  const QString link = dir.filePath("COM9");
  QProcess sim;
  sim.start(QStringLiteral(PQ_BIN_DIR "/pqsim"), {"--pty", "--baud", "115200", "--link", link});
  if (!sim.waitForStarted(5000) || !QTest::qWaitFor([&] { return QFile::exists(link); }, 5000)) {
    state.SkipWithError("pqsim did not start");
    return;
  }
  pq::app::MainOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [link] { return std::vector<pq::SerialPortEntry>{{9, link}}; };
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  double polls_per_second = 0;
  {
    pq::app::Session session(options);
    pq::app::frm_main window(session, options);
    window.show();
    window.findChild<QLineEdit*>("Text3")->setText("0");
    auto* poll = window.findChild<QPushButton*>("Command1(0)");
    for (auto _ : state) {
      poll->click();
      if (!QTest::qWaitFor([&] { return window.log_row() >= 3; }, 5000)) {
        state.SkipWithError("no poll came back");
        break;
      }
      const int first = window.log_row();
      QElapsedTimer clock;
      clock.start();
      // A real event loop: QTest::qWait sleeps 10 ms between its passes,
      // which would hold back the patrol ticks.
      QEventLoop loop;
      QTimer::singleShot(int(state.range(0)), &loop, &QEventLoop::quit);
      loop.exec();
      const int polls = window.log_row() - first;
      const double seconds = clock.nsecsElapsed() / 1e9;
      poll->click();
      if (!QTest::qWaitFor([&] { return !window.link().busy(); }, 5000))
        state.SkipWithError("link stuck");
      state.SetIterationTime(seconds);
      polls_per_second = polls / seconds;
    }
    window.shutdown();
  }
  sim.terminate();
  sim.waitForFinished(3000);
  state.counters["polls_per_s"] = polls_per_second;
  state.counters["wire_limit_per_s"] = kWireLimit;
  state.counters["ratio_to_wire"] = polls_per_second / kWireLimit;
}
BENCHMARK(BM_PatrolAgainstPqsim)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A main window whose log and trend are full.
struct FullWindow {
  QTemporaryDir dir;
  std::unique_ptr<pq::app::Session> session;
  std::unique_ptr<pq::app::frm_main> window;
  FullWindow() {
    pq::app::MainOptions options;
    options.settings_path = dir.filePath("para.vts");
    options.list_ports = [] { return std::vector<pq::SerialPortEntry>{}; };
    options.logical_dpi = [] { return 96.0; };
    options.quit_application = false;
    session = std::make_unique<pq::app::Session>(options);
    window = std::make_unique<pq::app::frm_main>(*session, options);
    window->resize(1600, 900);
    window->show();
    std::vector<double> values(pq::live::kValueCount);
    QDateTime when = QDateTime::currentDateTime();
    pq::Workbook& log = window->log_table()->model()->workbook();
    for (int row = 2; row <= pq::live::kLogLastRow; ++row) {
      values[0] = 230 + (row % 7) * 0.1;
      values[1] = 5 + (row % 11) * 0.01;
      const pq::live::PollResult result = pq::live::make_poll_result(values, when.addSecs(row));
      pq::live::write_log_row(log, row, result);
      window->trend_chart()->append_point(
          {float(result.chart_voltage), float(result.chart_current)}, result.chart_label);
    }
    window->log_table()->model()->mark_range_changed(2, 1, pq::live::kLogLastRow, 27);
    window->log_table()->model()->flush();
    window->log_table()->select_cell(pq::live::kLogLastRow, 1);
    window->log_table()->show_active_cell();
    window->trend_chart()->redraw();
    QApplication::processEvents();
  }
};

void BM_RepaintWithFullLogAndTrend(benchmark::State& state) {
  FullWindow full;
  for (auto _ : state) full.window->repaint();
  state.counters["log_rows"] = pq::live::kLogLastRow - 1;
  state.counters["trend_points"] = full.window->trend_chart()->point_count();
}
BENCHMARK(BM_RepaintWithFullLogAndTrend)->Unit(benchmark::kMillisecond);

// What one more poll costs the GUI thread at the 65536-row limit: the row is
// overwritten, a point scrolls in, the chart is rebuilt and the window painted.
void BM_PollDisplayAtFullLog(benchmark::State& state) {
  FullWindow full;
  std::vector<double> values(pq::live::kValueCount, 1.0);
  pq::SpreadsheetGrid* log = full.window->log_table();
  for (auto _ : state) {
    const pq::live::PollResult result =
        pq::live::make_poll_result(values, QDateTime::currentDateTime());
    pq::live::write_log_row(log->model()->workbook(), pq::live::kLogLastRow, result);
    log->model()->mark_range_changed(pq::live::kLogLastRow, 1, pq::live::kLogLastRow, 27);
    full.window->trend_chart()->append_point(
        {float(result.chart_voltage), float(result.chart_current)}, result.chart_label);
    full.window->trend_chart()->redraw();
    log->select_cell(pq::live::kLogLastRow, 1);
    log->show_active_cell();
    QApplication::processEvents();
    full.window->repaint();
  }
}
BENCHMARK(BM_PollDisplayAtFullLog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  pq::install_font_fallbacks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

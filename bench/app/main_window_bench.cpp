// The main window under load.
//  - Patrol with delay 0 against pqsim on a pseudo-terminal paced at 115200
//    baud: polls per second, and their ratio to the wire limit of one poll
//    (8 bytes out, 113 back, 10 bits a byte) and to pqlink's patrol there.
//  - A repaint of the whole window, and one more poll's display work, with a
//    full 65536-row log table and a 65536-point trend.
//  - Patrol with delay 0 for 300 s against pqsim on a pseudo-terminal without
//    pacing: polls and resident memory every 20 s.
//  - Patrol with delay 0 against the in-process instrument: polls per second
//    over the first 1000 polls and between polls 60000 and 61000.
//  - The trend's redraw with a week of points (604800), and the resident
//    memory after 604800 polls shown by the window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <utility>

#include "app/frm_main.h"
#include "app/log_panel.h"
#include "bench/support/process_memory.h"
#include "live/live_block.h"
#include "live/log_table.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "widgets/window_fonts.h"

namespace {

constexpr double kBaud = 115200;
constexpr double kPollBytes = 8 + 113;
const double kWireLimit = kBaud / (kPollBytes * 10);  // polls per second

// pqsim serving a pseudo-terminal with `args`, reached through a link in
// `dir`, and the options of a main window whose one port is that link and
// whose journal is a file of `dir` (windows keep one by default).
struct PqsimOnPty {
  QProcess process;
  QString link;
  bool started = false;
  PqsimOnPty(const QTemporaryDir& dir, QStringList args) : link(dir.filePath("COM9")) {
    args << "--pty"
         << "--link" << link;
    process.start(QStringLiteral(PQ_BIN_DIR "/pqsim"), args);
    started =
        process.waitForStarted(5000) && QTest::qWaitFor([&] { return QFile::exists(link); }, 5000);
  }
  ~PqsimOnPty() {
    process.terminate();
    process.waitForFinished(3000);
  }
  pq::app::MainOptions window_options(const QTemporaryDir& dir) const {
    pq::app::MainOptions options;
    options.settings_path = dir.filePath("para.vts");
    options.list_ports = [link = link] { return std::vector<pq::SerialPortEntry>{{9, link}}; };
    options.logical_dpi = [] { return 96.0; };
    options.quit_application = false;
    options.journal_path = dir.filePath("window-journal.sqlite");
    return options;
  }
};

// A main window shown, its delay 0, ready to patrol with "召测数据".
struct PatrolWindow {
  pq::app::Session session;
  pq::app::frm_main window;
  QPushButton* poll = nullptr;
  explicit PatrolWindow(const pq::app::MainOptions& options)
      : session(options), window(session, options) {
    window.show();
    window.findChild<QLineEdit*>("Text3")->setText("0");
    poll = window.findChild<QPushButton*>("Command1(0)");
  }
  // "停止", and the link idle again.
  bool stop() {
    poll->click();
    return QTest::qWaitFor([&] { return !window.session().busy(); }, 5000);
  }
};

void BM_PatrolAgainstPqsim(benchmark::State& state) {
  QTemporaryDir dir;
  PqsimOnPty sim(dir, {"--baud", "115200"});
  if (!sim.started) {
    state.SkipWithError("pqsim did not start");
    return;
  }
  const QString link = sim.link;
  // Both keep the measurement journal, as they do by default, each in a file
  // of the benchmark's own.
  const pq::app::MainOptions options = sim.window_options(dir);
  double polls_per_second = 0;
  {
    PatrolWindow patrol(options);
    pq::app::frm_main& window = patrol.window;
    QPushButton* poll = patrol.poll;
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
      if (!patrol.stop()) state.SkipWithError("link stuck");
      state.SetIterationTime(seconds);
      polls_per_second = polls / seconds;
    }
    window.shutdown();
  }
  // pqlink's patrol on the same port: the time of 2N polls less the time of N
  // leaves out its start and page check.
  auto pqlink_seconds = [&](int count) {
    QProcess pqlink;
    QElapsedTimer clock;
    clock.start();
    pqlink.start(QStringLiteral(PQ_BIN_DIR "/pqlink"),
                 {"--serial", link, "--baud", "115200", "--journal",
                  dir.filePath("pqlink-journal.sqlite"), "patrol", "--count",
                  QString::number(count), "--delay", "0", "--export", dir.filePath("p.csv")});
    if (!pqlink.waitForFinished(120000) || pqlink.exitCode() != 0) return -1.0;
    return clock.nsecsElapsed() / 1e9;
  };
  const int n = std::max(50, int(polls_per_second * state.range(0) / 2000));
  const double once = pqlink_seconds(n);
  const double twice = pqlink_seconds(2 * n);
  state.counters["polls_per_s"] = polls_per_second;
  state.counters["wire_limit_per_s"] = kWireLimit;
  state.counters["ratio_to_wire"] = polls_per_second / kWireLimit;
  if (once > 0 && twice > once) {
    const double pqlink_rate = n / (twice - once);
    state.counters["pqlink_polls_per_s"] = pqlink_rate;
    state.counters["ratio_to_pqlink"] = polls_per_second / pqlink_rate;
  }
}
BENCHMARK(BM_PatrolAgainstPqsim)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The window patrolling at delay 0 for minutes against pqsim on a
// pseudo-terminal without pacing (some 500-1000 polls a second), journaling
// as it does by default: polls and resident memory every 20 s, printed as a
// table, and the pace of the last 20 s against the first.
void BM_PatrolAgainstUnpacedPqsim(benchmark::State& state) {
  QTemporaryDir dir;
  PqsimOnPty sim(dir, {});
  if (!sim.started) {
    state.SkipWithError("pqsim did not start");
    return;
  }
  const pq::app::MainOptions options = sim.window_options(dir);
  constexpr int kStepSeconds = 20;
  const int steps = int(state.range(0)) / kStepSeconds;
  std::vector<int> polls;
  std::vector<double> resident_mb;
  {
    PatrolWindow patrol(options);
    pq::app::frm_main& window = patrol.window;
    window.resize(1600, 900);
    QPushButton* poll = patrol.poll;
    pq::ChartView* trend = window.trend_chart();
    for (auto _ : state) {
      poll->click();
      QElapsedTimer clock;
      clock.start();
      QEventLoop loop;
      QTimer step;
      QObject::connect(&step, &QTimer::timeout, [&] {
        polls.push_back(trend->point_count());
        resident_mb.push_back(pq::bench::status_mb("VmRSS"));
        if (int(polls.size()) == steps) loop.quit();
      });
      step.start(kStepSeconds * 1000);
      loop.exec();
      if (!patrol.stop()) state.SkipWithError("link stuck");
      state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    window.shutdown();
  }
  if (polls.size() < 2) return;
  std::fprintf(stderr, "after s | polls | polls/s in the last %d s | resident MB\n", kStepSeconds);
  for (std::size_t i = 0; i < polls.size(); ++i)
    std::fprintf(stderr, "%7d | %6d | %6.0f | %5.0f\n", int(i + 1) * kStepSeconds, polls[i],
                 double(polls[i] - (i ? polls[i - 1] : 0)) / kStepSeconds, resident_mb[i]);
  const double first = double(polls[0]) / kStepSeconds;
  const double last = double(polls.back() - polls[polls.size() - 2]) / kStepSeconds;
  state.counters["polls"] = polls.back();
  state.counters["polls_per_s_first"] = first;
  state.counters["polls_per_s_last"] = last;
  state.counters["last_to_first"] = last / first;
  state.counters["resident_MB"] = resident_mb.back();
}
BENCHMARK(BM_PatrolAgainstUnpacedPqsim)
    ->Arg(300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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

// Patrol at delay 0 against the in-process instrument: the pace of the first
// 1000 polls against the pace between polls 60000 and 61000, when the log and
// the trend are long.
void BM_PatrolInProcessPace(benchmark::State& state) {
  QTemporaryDir dir;
  pq::app::MainOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [] { return std::vector<pq::SerialPortEntry>{{3, "/dev/pq-bench"}}; };
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  options.peer = std::make_shared<pq::sim::SimPeer>();
  PatrolWindow patrol(options);
  pq::app::frm_main& window = patrol.window;
  window.resize(1600, 900);
  QPushButton* poll = patrol.poll;
  pq::ChartView* trend = window.trend_chart();
  const int late_from = int(state.range(0));
  // Seconds at which the trend reached 1, 1001, 2001, ... points, seen from a
  // 2 ms check; a loaded machine may stop the run at its time limit.
  constexpr int kStep = 1000;
  const int marks = late_from / kStep + 2;
  std::vector<double> at;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    poll->click();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      const int points = trend->point_count();
      while (int(at.size()) < marks && points >= int(at.size()) * kStep + 1)
        at.push_back(clock.nsecsElapsed() / 1e9);
      if (int(at.size()) == marks || clock.elapsed() > 1200000) loop.quit();
    });
    check.start(2);
    loop.exec();
    if (!patrol.stop()) state.SkipWithError("link stuck");
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
  window.shutdown();
  if (at.size() < 3) {
    state.SkipWithError("the patrol did not reach 2001 polls");
    return;
  }
  const double first = kStep / (at[1] - at[0]);
  const std::size_t last = at.size() - 1;
  const double late = kStep / (at[last] - at[last - 1]);
  state.counters["polls_per_s_first_1000"] = first;
  state.counters["late_window_from"] = double(last - 1) * kStep;
  state.counters["polls_per_s_late_1000"] = late;
  state.counters["late_to_first"] = late / first;
}
BENCHMARK(BM_PatrolInProcessPace)
    ->Arg(60000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Processor time of the calling thread, or of the whole process (the
// painter's helper threads included): a machine shared with other work
// disturbs it less than the clock.
double cpu_seconds(clockid_t which) {
  timespec t{};
  clock_gettime(which, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
double thread_seconds() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }
double process_seconds() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The trend redrawn as it stands, ms a redraw: by the clock and by processor time.
std::pair<double, double> redraw_ms(pq::ChartView* trend) {
  QElapsedTimer clock;
  constexpr int kRedraws = 20;
  const double cpu_start = thread_seconds();
  clock.start();
  for (int i = 0; i < kRedraws; ++i) trend->redraw();
  return {clock.nsecsElapsed() / 1e6 / kRedraws, (thread_seconds() - cpu_start) * 1e3 / kRedraws};
}

// The GUI thread's part of a poll, without the link: the poll shown, the
// events it queues processed (the window's refresh at most every 40 ms: log
// table, live panel, trend, painting). Polls come a millisecond apart, as in
// a patrol at delay 0, so that a refresh covers the polls it would in one.
// Processor time per poll over polls 1 to 1000, 10000 to 11000 and 60000 to
// 61000, and the trend's redraw at the end. With `outages`, every 10th poll and every poll
// of a 100-poll stretch in each 5000 fail: gaps in the trend.
void show_poll_pace(benchmark::State& state, bool outages) {
  QTemporaryDir dir;
  pq::app::MainOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [] { return std::vector<pq::SerialPortEntry>{}; };
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  pq::app::Session session(options);
  pq::app::frm_main window(session, options);
  window.resize(1600, 900);
  window.show();
  auto* panel = window.findChild<pq::app::LogPanel*>();
  std::vector<double> values(pq::live::kValueCount);
  const QDateTime start = QDateTime::currentDateTime();
  // Polls 1-1000 (the trend has fewer points than pixel columns), 10000-11000
  // (every column full) and late_from up.
  const int late_from = int(state.range(0));
  const int window_from[] = {0, 10000, late_from};
  double ms_per_poll[3] = {};
  for (auto _ : state) {
    double mark = 0;
    int poll = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      for (int from : window_from)
        if (poll == from) mark = process_seconds();
      if (outages && (poll % 10 == 9 || poll % 5000 >= 4900)) {
        panel->show_gap(start.addSecs(poll));
      } else {
        values[0] = 230 + (poll % 7) * 0.1;
        values[1] = 5 + (poll % 11) * 0.01;
        panel->show_poll(pq::live::make_poll_result(values, start.addSecs(poll)));
      }
      for (int w = 0; w < 3; ++w)
        if (poll == window_from[w] + 999) ms_per_poll[w] = (process_seconds() - mark) * 1e3 / 1000;
      if (++poll == late_from + 1000) loop.quit();
    });
    tick.start(1);
    loop.exec();
  }
  state.counters["cpu_ms_per_poll_first_1000"] = ms_per_poll[0];
  state.counters["cpu_ms_per_poll_from_10000"] = ms_per_poll[1];
  state.counters["cpu_ms_per_poll_late_1000"] = ms_per_poll[2];
  state.counters["first_to_late"] = ms_per_poll[0] / ms_per_poll[2];
  state.counters["from_10000_to_late"] = ms_per_poll[1] / ms_per_poll[2];
  const auto [redraw, redraw_cpu] = redraw_ms(window.trend_chart());
  state.counters["redraw_ms"] = redraw;
  state.counters["redraw_cpu_ms"] = redraw_cpu;
}

void BM_ShowPollPace(benchmark::State& state) { show_poll_pace(state, false); }
BENCHMARK(BM_ShowPollPace)->Arg(60000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ShowPollPaceWithOutages(benchmark::State& state) { show_poll_pace(state, true); }
BENCHMARK(BM_ShowPollPaceWithOutages)->Arg(60000)->Iterations(1)->Unit(benchmark::kSecond);

constexpr int kWeekOfPoints = 604800;

// The window after a week of polls at one a second, each shown as the window
// shows a poll: live panel, log row (the last one overwritten once the log is
// full) and trend point.
struct WeekWindow {
  QTemporaryDir dir;
  std::unique_ptr<pq::app::Session> session;
  std::unique_ptr<pq::app::frm_main> window;
  explicit WeekWindow(bool week_long_trend) {
    pq::app::MainOptions options;
    options.settings_path = dir.filePath("para.vts");
    options.list_ports = [] { return std::vector<pq::SerialPortEntry>{}; };
    options.logical_dpi = [] { return 96.0; };
    options.quit_application = false;
    session = std::make_unique<pq::app::Session>(options);
    window = std::make_unique<pq::app::frm_main>(*session, options);
    window->resize(1600, 900);
    window->show();
    if (week_long_trend) window->trend_chart()->set_window_length(kWeekOfPoints);
    auto* panel = window->findChild<pq::app::LogPanel*>();
    std::vector<double> values(pq::live::kValueCount);
    const QDateTime start = QDateTime::currentDateTime();
    for (int poll = 0; poll < kWeekOfPoints; ++poll) {
      values[0] = 230 + (poll % 7) * 0.1 + (poll % 1013) * 0.001;
      values[1] = 5 + (poll % 11) * 0.01;
      values[20] = poll * 0.01;
      panel->show_poll(pq::live::make_poll_result(values, start.addSecs(poll)));
      if (poll % 4096 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
  }
};

void BM_WeekOfPolls(benchmark::State& state) {
  std::unique_ptr<WeekWindow> week;
  for (auto _ : state) week = std::make_unique<WeekWindow>(state.range(0) != 0);
  state.counters["resident_MB"] = pq::bench::status_mb("VmRSS");
  state.counters["trend_points"] = week->window->trend_chart()->point_count();
  state.counters["log_row"] = week->window->log_row();
  // The whole week redrawn, as each refresh has the trend redraw.
  const auto [redraw, redraw_cpu] = redraw_ms(week->window->trend_chart());
  state.counters["redraw_ms"] = redraw;
  state.counters["redraw_cpu_ms"] = redraw_cpu;
}
// Arg 1 makes the trend keep the whole week whatever the window's own length.
BENCHMARK(BM_WeekOfPolls)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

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

// The traffic window while the main window patrols with delay 0 against the
// in-process instrument (the fastest line there is: every poll's two frames
// reach the window as fast as the GUI takes them).
//  - Arg 0: no traffic window; arg 1: the window open with its ring already
//    full (100 000 frames), so that every batch also drops old rows.
//  - polls_per_s: the patrol's rate over the run; rate_cost is the share of
//    the rate lost with the window open (goal: at most 5 %). On a machine
//    shared with other work the clock is noisy: gui_cpu_us_per_poll is the
//    GUI thread's processor time per poll, and rate_cost_cpu the share of the
//    rate the window's extra processor time costs, when the GUI thread is
//    what paces the patrol. Runs alternate without and with the window.
//  - longest_stall_ms: the longest gap between two ticks of a 1 ms timer on
//    the GUI thread beyond its period (goal: under 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>

#include "app/frm_main.h"
#include "link/codec.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "traffic/frm_traffic.h"

namespace {

double g_rate_without = 0;
double g_cpu_without = 0;

// Processor time of the calling thread (the GUI thread), which other work on
// a shared machine disturbs less than the clock.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A full ring of frames as a poll makes them.
void fill_ring(pq::traffic::TrafficLog& log, int frames = 0) {
  pq::TrafficEvent sent;
  sent.direction = pq::TrafficDirection::Sent;
  sent.request = pq::build_read_frame(1, 256, 54);
  sent.bytes = sent.request;
  sent.kind = 4;
  sent.attempt = 1;
  sent.time = QDateTime::currentDateTime();
  pq::TrafficEvent got = sent;
  got.direction = pq::TrafficDirection::Received;
  QByteArray data;
  for (int i = 0; i < 27; ++i) data.append(pq::float_to_bytes(230.123f + float(i)));
  got.bytes = QByteArray("\x01\x03\x6c", 3) + data;
  pq::append_crc(got.bytes);
  got.verdict = {pq::AttemptVerdict::Good, 0};
  got.round_trip_us = 300;
  for (int i = 0; i < (frames > 0 ? frames : log.capacity()) / 2; ++i) {
    log.add(sent);
    log.add(got);
  }
  log.flush();
}

void BM_UnpacedPatrolWithTrafficWindow(benchmark::State& state) {
  const bool with_window = state.range(0) != 0;
  const int seconds = int(state.range(1));
  QTemporaryDir dir;
  pq::app::MainOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [] { return std::vector<pq::SerialPortEntry>{{3, "/dev/pq-bench"}}; };
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  options.peer = std::make_shared<pq::sim::SimPeer>();
  pq::app::Session session(options);
  pq::app::frm_main window(session, options);
  window.resize(1600, 900);
  window.show();
  pq::traffic::frm_traffic* traffic = nullptr;
  if (with_window) {
    traffic = new pq::traffic::frm_traffic(session);
    traffic->resize(1400, 800);
    traffic->show();
    if (!qEnvironmentVariableIsSet("PQ_BENCH_NOFILL")) fill_ring(traffic->log());
    if (qEnvironmentVariableIsSet("PQ_BENCH_HIDE")) traffic->hide();
    QApplication::processEvents();
  }
  window.findChild<QLineEdit*>("Text3")->setText("0");
  auto* poll = window.findChild<QPushButton*>("Command1(0)");
  PaintCounter painted;
  if (traffic)
    for (QWidget* w : traffic->findChildren<QWidget*>()) w->installEventFilter(&painted);
  double rate = 0, stall_ms = 0, cpu_per_poll = 0;
  for (auto _ : state) {
    poll->click();
    if (!QTest::qWaitFor([&] { return window.log_row() >= 3; }, 5000)) {
      state.SkipWithError("no poll came back");
      break;
    }
    const int first = window.log_row();
    const double cpu_start = thread_cpu_seconds();
    QElapsedTimer clock, since_tick;
    clock.start();
    since_tick.start();
    qint64 longest_gap_ns = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest_gap_ns = std::max(longest_gap_ns, since_tick.nsecsElapsed());
      since_tick.restart();
    });
    tick.start(1);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    const int polls = window.log_row() - first;
    const double elapsed = clock.nsecsElapsed() / 1e9;
    cpu_per_poll = polls > 0 ? (thread_cpu_seconds() - cpu_start) / polls : 0;
    poll->click();
    if (!QTest::qWaitFor([&] { return !window.session().busy(); }, 5000))
      state.SkipWithError("link stuck");
    state.SetIterationTime(elapsed);
    rate = polls / elapsed;
    stall_ms = std::max(0.0, longest_gap_ns / 1e6 - 1.0);
  }
  state.counters["polls_per_s"] = rate;
  state.counters["longest_stall_ms"] = stall_ms;
  state.counters["gui_cpu_us_per_poll"] = cpu_per_poll * 1e6;
  if (!with_window) {
    g_rate_without = rate;
    g_cpu_without = cpu_per_poll;
  }
  if (with_window && g_rate_without > 0) state.counters["rate_cost"] = 1 - rate / g_rate_without;
  // The GUI thread paces the patrol: its time per poll bounds the rate.
  if (with_window && g_cpu_without > 0 && cpu_per_poll > 0)
    state.counters["rate_cost_cpu"] = 1 - g_cpu_without / cpu_per_poll;
  if (traffic) {
    state.counters["frames_in_ring"] = traffic->log().frames();
    state.counters["window_paints"] = painted.paints;
    state.counters["frames_dropped"] = double(traffic->log().dropped());
    delete traffic;
  }
  window.shutdown();
}
// One repaint of the window with a full ring, scrolled to the newest row:
// what each batch costs the GUI thread at most.
void BM_RepaintFullRing(benchmark::State& state) {
  QTemporaryDir dir;
  pq::app::SessionOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [] { return std::vector<pq::SerialPortEntry>{}; };
  pq::app::Session session(options);
  pq::traffic::frm_traffic traffic(session);
  traffic.resize(1400, 800);
  traffic.show();
  fill_ring(traffic.log());
  traffic.findChild<QTableView*>("grdTraffic")->scrollToBottom();
  QApplication::processEvents();
  for (auto _ : state) traffic.repaint();
}
BENCHMARK(BM_RepaintFullRing)->Unit(benchmark::kMillisecond);

// One batch at a full ring, as the window takes it in while a patrol runs:
// range(0) frames arrive through the session's traffic signal, the batch is
// taken in (as many old rows drop), the view follows and is painted. The
// window's whole share of the GUI thread at that frame rate is five of these
// a second; the longest of them is the window's longest stall.
void BM_BatchIntoFullRing(benchmark::State& state) {
  QTemporaryDir dir;
  pq::app::SessionOptions options;
  options.settings_path = dir.filePath("para.vts");
  options.list_ports = [] { return std::vector<pq::SerialPortEntry>{}; };
  pq::app::Session session(options);
  const bool roomy = qEnvironmentVariableIsSet("PQ_BENCH_ROOMY");
  pq::traffic::frm_traffic traffic(session, nullptr, roomy ? 10000000 : 100000);
  traffic.resize(1400, 800);
  traffic.show();
  fill_ring(traffic.log(), 100000);
  auto* view = traffic.findChild<QTableView*>("grdTraffic");
  view->scrollToBottom();
  QApplication::processEvents();
  const pq::TrafficEvent sent = traffic.log().event_at(traffic.log().rowCount() - 2);
  const pq::TrafficEvent got = traffic.log().event_at(traffic.log().rowCount() - 1);
  const int frames = int(state.range(0));
  double longest_ms = 0, total_ms = 0;
  int batches = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames / 2; ++i) {
      emit session.traffic(sent);
      emit session.traffic(got);
    }
    traffic.log().flush();
    traffic.repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    longest_ms = std::max(longest_ms, ms);
    total_ms += ms;
    ++batches;
  }
  const double batches_per_s = 1000.0 / pq::traffic::TrafficLog::kBatchMs;
  state.counters["longest_batch_ms"] = longest_ms;
  state.counters["frames_per_s"] = frames * batches_per_s;
  // The share of the GUI thread's time the window takes at that rate.
  state.counters["gui_share"] = batches > 0 ? total_ms / batches * batches_per_s / 1000.0 : 0;
  state.counters["dropped"] = double(traffic.log().dropped());
}
BENCHMARK(BM_BatchIntoFullRing)->Arg(240)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_UnpacedPatrolWithTrafficWindow)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

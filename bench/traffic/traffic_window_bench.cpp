// The traffic window while the main window patrols with delay 0 against the
// in-process instrument (the fastest line there is: every poll's two frames
// reach the window as fast as the GUI takes them).
//  - Arg 0: no traffic window; arg 1: the window open with its ring already
//    full (100 000 frames), so that every batch also drops old rows.
//  - polls_per_s: the patrol's rate over the run; rate_cost is the share of
//    the rate lost with the window open (goal: at most 5 %).
//  - longest_stall_ms: the longest gap between two ticks of a 1 ms timer on
//    the GUI thread beyond its period (goal: under 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/frm_main.h"
#include "link/codec.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "traffic/frm_traffic.h"

namespace {

double g_rate_without = 0;

// A full ring of frames as a poll makes them.
void fill_ring(pq::traffic::TrafficLog& log) {
  pq::TrafficEvent sent;
  sent.direction = pq::TrafficDirection::Sent;
  sent.request = pq::build_read_frame(1, 256, 54);
  sent.bytes = sent.request;
  sent.kind = 4;
  sent.attempt = 1;
  sent.time = QDateTime::currentDateTime();
  pq::TrafficEvent got = sent;
  got.direction = pq::TrafficDirection::Received;
  got.bytes = QByteArray(113, '\x01');
  got.round_trip_us = 300;
  for (int i = 0; i < log.capacity() / 2; ++i) {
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
    fill_ring(traffic->log());
    QApplication::processEvents();
  }
  window.findChild<QLineEdit*>("Text3")->setText("0");
  auto* poll = window.findChild<QPushButton*>("Command1(0)");
  double rate = 0, stall_ms = 0;
  for (auto _ : state) {
    poll->click();
    if (!QTest::qWaitFor([&] { return window.log_row() >= 3; }, 5000)) {
      state.SkipWithError("no poll came back");
      break;
    }
    const int first = window.log_row();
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
    poll->click();
    if (!QTest::qWaitFor([&] { return !window.session().busy(); }, 5000))
      state.SkipWithError("link stuck");
    state.SetIterationTime(elapsed);
    rate = polls / elapsed;
    stall_ms = std::max(0.0, longest_gap_ns / 1e6 - 1.0);
  }
  state.counters["polls_per_s"] = rate;
  state.counters["longest_stall_ms"] = stall_ms;
  if (!with_window) g_rate_without = rate;
  if (with_window && g_rate_without > 0) state.counters["rate_cost"] = 1 - rate / g_rate_without;
  if (traffic) {
    state.counters["frames_in_ring"] = traffic->log().frames();
    state.counters["frames_dropped"] = double(traffic->log().dropped());
    delete traffic;
  }
  window.shutdown();
}
BENCHMARK(BM_UnpacedPatrolWithTrafficWindow)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

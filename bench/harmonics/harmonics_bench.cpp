// The harmonics acquisition under load.
//  - A full acquisition against pqsim on a pseudo-terminal paced at 115200
//    baud, as a ratio to its wire time: every request and reply of the run
//    (lock, page, summary, two tables, two constants, 20 blocks, release) at
//    10 bits a byte.
//  - The window: a whole acquisition from "召测数据" to the success message
//    against the instrument in this process (table fill, chart data, redraw),
//    and one redraw of both filled charts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>

#include "harmonics/acquisition_sequence.h"
#include "harmonics/frm_xb.h"
#include "harmonics/harmonic_table.h"
#include "link/link_core.h"
#include "platform/chart/chart_view.h"
#include "session/session.h"
#include "sim/sim_peer.h"

namespace {

constexpr double kBaud = 115200;

// Bytes on the wire of one complete acquisition, both directions.
constexpr int kWriteBytes = 13 + 8;
constexpr int read_bytes(int registers) { return 8 + 2 * registers + 5; }
constexpr int kAcquisitionBytes = kWriteBytes             // lock
                                  + read_bytes(2)         // page information
                                  + read_bytes(16)        // summary
                                  + 2 * read_bytes(100)   // harmonic tables
                                  + read_bytes(4)         // coefficients
                                  + read_bytes(2)         // zero points
                                  + 20 * read_bytes(100)  // waveform blocks
                                  + kWriteBytes;          // release
const double kWireSeconds = kAcquisitionBytes * 10 / kBaud;

class QuietPrompter : public pq::Prompter {
 public:
  pq::PromptAnswer ask(const pq::Prompt& prompt) override {
    last = prompt.text;
    return prompt.buttons == pq::PromptButtons::Ok ? pq::PromptAnswer::Ok
                                                   : pq::PromptAnswer::Cancel;
  }
  QString last;
};

void BM_AcquisitionAgainstPqsim(benchmark::State& state) {
  QTemporaryDir dir;
  const QString link_path = dir.filePath("COM9");
  QProcess sim;
  sim.start(QStringLiteral(PQ_BIN_DIR "/pqsim"),
            {"--pty", "--baud", "115200", "--link", link_path});
  if (!sim.waitForStarted(5000) ||
      !QTest::qWaitFor([&] { return QFile::exists(link_path); }, 5000)) {
    state.SkipWithError("pqsim did not start");
    return;
  }
  {
    pq::LinkCore link;
    link.set_settings({1, 1, 115200});
    link.set_port_resolver([link_path](int port) { return port == 1 ? link_path : QString(); });
    const std::atomic<bool> never_stopped{false};
    link.set_stop_flag(&never_stopped);
    QuietPrompter prompter;
    double seconds = 0;
    for (auto _ : state) {
      pq::harmonics::HarmonicWorkbookView view;
      pq::harmonics::AcquisitionSequence acquisition{
          pq::ViewChannel<pq::harmonics::AcquisitionView>(view)};
      pq::SequenceContext context(link, prompter, never_stopped);
      QElapsedTimer clock;
      clock.start();
      acquisition.run(context);
      seconds = clock.nsecsElapsed() / 1e9;
      if (acquisition.end() != pq::harmonics::AcquisitionEnd::Completed) {
        state.SkipWithError(("acquisition failed: " + prompter.last).toStdString().c_str());
        break;
      }
      state.SetIterationTime(seconds);
    }
    state.counters["wire_ms"] = kWireSeconds * 1000;
    state.counters["ratio_to_wire"] = seconds / kWireSeconds;
  }
  sim.terminate();
  sim.waitForFinished(3000);
}
BENCHMARK(BM_AcquisitionAgainstPqsim)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Closes the success message as soon as it is up.
bool answer_success_message() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->isVisible() && box->button(QMessageBox::Ok)) {
      box->button(QMessageBox::Ok)->click();
      return true;
    }
  }
  return false;
}

struct WindowOnSession {
  WindowOnSession() {
    pq::app::SessionOptions o;
    o.settings_path = dir.filePath("para.vts");
    o.list_ports = [] { return std::vector<pq::SerialPortEntry>{{3, QStringLiteral("/dev/pq")}}; };
    o.peer = peer;
    session = std::make_unique<pq::app::Session>(std::move(o));
    window = new pq::harmonics::frm_xb(*session);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
  }
  ~WindowOnSession() {
    delete window;
    session.reset();
  }
  bool acquire() {
    command = window->findChild<QToolButton*>("Command1");
    command->click();
    if (!QTest::qWaitFor([] { return answer_success_message(); }, 30000)) return false;
    // The link is free again once the session says so (the button follows it).
    return QTest::qWaitFor([this] { return !session->busy(); }, 30000) &&
           QTest::qWaitFor([this] { return command->isEnabled(); }, 30000);
  }
  QTemporaryDir dir;
  std::shared_ptr<pq::sim::SimPeer> peer = std::make_shared<pq::sim::SimPeer>();
  std::unique_ptr<pq::app::Session> session;
  pq::harmonics::frm_xb* window = nullptr;
  QToolButton* command = nullptr;
};

void BM_WindowAcquisitionInProcess(benchmark::State& state) {
  WindowOnSession w;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    if (!w.acquire()) {
      state.SkipWithError("no acquisition");
      break;
    }
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_WindowAcquisitionInProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WindowRedrawBothCharts(benchmark::State& state) {
  WindowOnSession w;
  if (!w.acquire()) {
    state.SkipWithError("no acquisition");
    return;
  }
  auto* waveform = w.window->findChild<pq::ChartView*>("VtChart1(0)");
  auto* bars = w.window->findChild<pq::ChartView*>("VtChart1(1)");
  for (auto _ : state) {
    waveform->redraw();
    waveform->undo_zoom();
    bars->redraw();
    bars->undo_zoom();
    waveform->repaint();
    bars->repaint();
  }
}
BENCHMARK(BM_WindowRedrawBothCharts)->Unit(benchmark::kMillisecond);

}  // namespace

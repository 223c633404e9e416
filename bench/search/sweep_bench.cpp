// A full sweep of addresses 1-247 at one baud rate against pqsim on a
// pseudo-terminal, paced at that rate and heard only at it, the instrument at
// address 247 (the last probe answers): the sweep's time against 247 probe
// timers. Each silent probe waits its whole timer and an answered one less,
// so the ratio is about 1; what lies above it is the cost of the link itself
// (writing, the stale-byte check, the port's settings).
//
//   nice -n 19 bench_search_sweep [BAUD ...]   (default 9600 115200)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <cstdio>

#include "link/link_core.h"
#include "link/prompter.h"
#include "search/probe_timer.h"
#include "search/search_sequence.h"

namespace {

class QuietPrompter : public pq::Prompter {
 public:
  pq::PromptAnswer ask(const pq::Prompt&) override { return pq::PromptAnswer::Ok; }
};

class NoView : public pq::search::SearchView {
 public:
  void search_progress(int, int, int, int) override {}
  void instrument_found(const pq::search::SearchHit&) override {}
  void search_ended(int, int, bool) override {}
};

int sweep(int baud) {
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + "/pqsim",
            {"--pty", "--baud", QString::number(baud), "--strict-baud", "--address", "247"});
  if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
    std::fprintf(stderr, "pqsim did not start\n");
    return 1;
  }
  const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
  pq::LinkCore core;
  core.set_port_resolver([device](int) { return device; });
  core.set_settings(pq::LinkSettings{1, 1, baud});
  std::atomic<bool> stop{false};
  core.set_stop_flag(&stop);
  QuietPrompter prompter;
  NoView view;
  pq::search::SearchPlan plan;
  plan.bauds = {baud};
  pq::search::SearchSequence search{pq::ViewChannel<pq::search::SearchView>(view), plan};
  pq::SequenceContext context(core, prompter, stop);
  QElapsedTimer timer;
  timer.start();
  search.run(context);
  const qint64 elapsed = timer.elapsed();
  const int probe_ms = pq::search::probe_timeout_ms(baud);
  const double budget = 247.0 * probe_ms;
  std::printf(
      "%6d baud: %d probes, %zu found, probe timer %d ms, sweep %lld ms, "
      "247 timers %.0f ms, ratio %.3f\n",
      baud, search.probes(), search.hits().size(), probe_ms, static_cast<long long>(elapsed),
      budget, elapsed / budget);
  ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
  sim.waitForFinished(5000);
  return search.hits().size() == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<int> bauds;
  for (int i = 1; i < argc; ++i) bauds << QString::fromLocal8Bit(argv[i]).toInt();
  if (bauds.isEmpty()) bauds = {9600, 115200};
  int code = 0;
  for (int baud : bauds) code |= sweep(baud);
  return code;
}

// The patrol of 10 instruments on one line against pqsim on a
// pseudo-terminal paced at 115200 baud: each tick's time against the sum of
// its polls' wire times (8 request bytes and 113 reply bytes a poll, 10 bits
// a byte). Then the same line with one address silent: once it is lost, a
// tick without its try costs the nine polls only, and a tick with it one
// reply timer more.
//
//   nice -n 19 bench_bus_tick [TICKS]   (default 100)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "bus/bus_journal.h"
#include "bus/bus_patrol.h"
#include "journal/run_keeper.h"
#include "link/link_core.h"
#include "link/link_counters.h"
#include "link/prompter.h"
#include "live/live_block.h"

namespace {

constexpr int kBaud = 115200;
constexpr int kAddresses = 10;
constexpr int kTimeoutMs = 100;
constexpr int kPollReplyBytes = 5 + 2 * pq::live::kRegisterCount;
constexpr double kPollWireMs = (8 + kPollReplyBytes) * 10 * 1000.0 / kBaud;

class QuietPrompter : public pq::Prompter {
 public:
  pq::PromptAnswer ask(const pq::Prompt&) override { return pq::PromptAnswer::Ok; }
};

class Ticks : public pq::bus::BusView {
 public:
  void bus_armed(const std::vector<pq::bus::BusInstrument>&) override {}
  void instrument_polled(int, const pq::live::PollResult&) override { ++polls_now; }
  void instrument_failed(int, const QDateTime&, int, pq::bus::InstrumentState) override {
    ++tries_now;
  }
  void tick_done(const pq::bus::BusTick& t) override {
    took.push_back(t.took_ms);
    good.push_back(polls_now);
    tried.push_back(tries_now);
    polls_now = tries_now = 0;
  }
  void bus_ended(bool) override {}
  std::vector<qint64> took;
  std::vector<int> good, tried;
  int polls_now = 0, tries_now = 0;
  double round_trip_mean_ms = 0;  // of the live polls' replies that came whole
  double between_polls_us = 0;    // median, from a reply's end to the next request
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `ticks` ticks at delay 0; the view's record of them. `journal`: the
// polls are kept in a journal at that path, as pqlink and pqdesk keep them.
Ticks patrol(const QStringList& sim_arguments, int ticks, const QString& journal_path = {}) {
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + "/pqsim",
            QStringList{"--pty", "--baud", QString::number(kBaud)} + sim_arguments);
  Ticks view;
  if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
    std::fprintf(stderr, "pqsim did not start\n");
    return view;
  }
  const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
  pq::LinkCore core;
  core.set_port_resolver([device](int) { return device; });
  core.set_settings(pq::LinkSettings{1, 1, kBaud});
  std::atomic<bool> stop{false};
  core.set_stop_flag(&stop);
  QuietPrompter prompter;
  pq::bus::BusPlan plan;
  for (int a = 1; a <= kAddresses; ++a) plan.addresses.push_back(a);
  plan.delay_seconds = 0;
  plan.ticks = ticks;
  pq::CycleOptions options;
  options.reply_timeout_ms = kTimeoutMs;
  pq::bus::BusPatrolSequence sequence(pq::ViewChannel<pq::bus::BusView>(view), plan, options);
  std::unique_ptr<pq::journal::Journal> journal;
  if (!journal_path.isEmpty()) {
    QString note, error;
    journal = pq::journal::Journal::open(journal_path, &note, &error);
    if (!journal) std::fprintf(stderr, "no journal: %s\n", qPrintable(error));
  }
  pq::journal::RunKeeper keeper(journal.get(), {}, [] { return QDateTime::currentDateTime(); });
  const auto runs = std::make_shared<pq::bus::BusJournal>(keeper);
  if (journal) sequence.set_recorder(runs);
  // The live polls' round trips only (the start's page checks and identity
  // reads are short exchanges that would pull the mean down), and the link
  // thread's own time between a reply and the next request.
  pq::LinkCounters counters;
  QElapsedTimer clock;
  clock.start();
  qint64 reply_at_ns = -1;
  std::vector<double> between_us;
  core.on_traffic = [&](const pq::TrafficEvent& e) {
    if (e.direction == pq::TrafficDirection::Received && e.bytes.size() == kPollReplyBytes) {
      counters.add(e);
      reply_at_ns = clock.nsecsElapsed();
    } else if (e.direction == pq::TrafficDirection::Sent && reply_at_ns >= 0) {
      between_us.push_back((clock.nsecsElapsed() - reply_at_ns) / 1000.0);
      reply_at_ns = -1;
    }
  };
  pq::SequenceContext context(core, prompter, stop);
  sequence.run(context);
  runs->end();
  view.round_trip_mean_ms = counters.round_trip_mean_ms();
  view.between_polls_us = median(between_us);
  ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
  sim.waitForFinished(5000);
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int ticks = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
  int code = 0;

  const Ticks all = patrol({"--address", "1-10"}, ticks);
  std::vector<double> ratio;
  for (std::size_t i = 0; i < all.took.size(); ++i)
    if (all.good[i] == kAddresses) ratio.push_back(all.took[i] / (kAddresses * kPollWireMs));
  const double r = median(ratio);
  std::printf(
      "10 addresses at %d baud: %zu ticks, wire time of 10 polls %.1f ms, median tick "
      "%.1f ms, ratio %.3f (bound 1.05); a poll's round trip %.2f ms (wire %.2f ms), the "
      "tick %.3f x its 10 round trips; %.0f us from a reply to the next request (median)\n",
      kBaud, ratio.size(), kAddresses * kPollWireMs, r * kAddresses * kPollWireMs, r,
      all.round_trip_mean_ms, kPollWireMs,
      r * kAddresses * kPollWireMs / (kAddresses * all.round_trip_mean_ms), all.between_polls_us);
  if (ratio.size() != all.took.size() || r > 1.05) code = 1;

  QTemporaryDir dir;
  const Ticks kept = patrol({"--address", "1-10"}, ticks, dir.filePath("journal.sqlite"));
  std::vector<double> kept_ratio;
  for (std::size_t i = 0; i < kept.took.size(); ++i)
    if (kept.good[i] == kAddresses) kept_ratio.push_back(kept.took[i] / (kAddresses * kPollWireMs));
  const double k = median(kept_ratio);
  std::printf(
      "the same with every poll kept in a journal: %zu ticks, median tick %.1f ms, ratio %.3f "
      "(bound 1.05); %.0f us from a reply to the next request (median)\n",
      kept_ratio.size(), k * kAddresses * kPollWireMs, k, kept.between_polls_us);
  if (kept_ratio.size() != kept.took.size() || k > 1.05) code = 1;

  const Ticks silent = patrol({"--address", "1-10", "--fault-address", "10", "--silent"}, ticks);
  std::vector<double> without, with;
  int tries = 0;
  for (std::size_t i = 0; i < silent.took.size(); ++i) {
    if (silent.tried[i] > 0) {
      ++tries;
      if (i >= 3) with.push_back(silent.took[i] - 9 * kPollWireMs);  // past the first failures
    } else {
      without.push_back(silent.took[i] / (9 * kPollWireMs));
    }
  }
  std::printf(
      "address 10 silent: %d of %zu ticks tried it; a tick without its try: ratio %.3f "
      "to 9 polls; a tick with it: %.1f ms over 9 polls (reply timer %d ms)\n",
      tries, silent.took.size(), median(without), median(with), kTimeoutMs);
  if (median(without) > 1.05) code = 1;
  return code;
}

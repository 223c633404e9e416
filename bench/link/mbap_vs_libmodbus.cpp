// The Modbus TCP request cycle against a plain C master: libmodbus
// (modbus_new_tcp) and pqdesk's link read the same 54 registers from the same
// pqsim --mbap over loopback, taking turns in rounds so that both see the same
// machine load; the median round trip of each, and their ratio (goal: the link
// at most 1.2 x libmodbus). The link's in-process cycle against the virtual
// instrument is measured too, for what the framing itself costs.
// Usage: bench_link_mbap_vs_libmodbus [READS]   (default 2000 each)
#include <modbus.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "link/link_core.h"
#include "link/request_cycle.h"
#include "sim/sim_peer.h"

namespace {

constexpr int kFirst = 256;
constexpr int kRegisters = 54;
constexpr int kRound = 100;  // reads of one master before the other takes its turn

double median_us(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int reads = argc > 1 ? std::max(kRound, std::atoi(argv[1])) : 2000;

  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pqsim"),
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mbap")});
  if (!sim.waitForReadyRead(5000)) {
    std::fprintf(stderr, "pqsim did not start\n");
    return 1;
  }
  const int port = sim.readLine().trimmed().toInt();

  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  if (!ctx || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "libmodbus: cannot connect\n");
    return 1;
  }
  modbus_set_slave(ctx, 1);

  pq::LinkCore core;
  core.set_network_mode(true);
  core.set_framing(pq::Framing::Mbap);
  core.set_settings(pq::LinkSettings{1, 1, 9600});
  QString error;
  if (!core.tcp().connect_and_wait(QStringLiteral("127.0.0.1"), quint16(port), 2000, &error)) {
    std::fprintf(stderr, "link: %s\n", qPrintable(error));
    return 1;
  }
  pq::RequestCycle cycle(core);

  std::vector<double> ours, theirs;
  std::uint16_t registers[kRegisters];
  QElapsedTimer t;
  int failures = 0;
  while (int(ours.size()) < reads) {
    for (int i = 0; i < kRound; ++i) {
      t.start();
      if (modbus_read_registers(ctx, kFirst, kRegisters, registers) != kRegisters) ++failures;
      theirs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    for (int i = 0; i < kRound; ++i) {
      t.start();
      if (!cycle.TX(kFirst, pq::ValueKind::Float32, kRegisters).good()) ++failures;
      ours.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
  }
  modbus_close(ctx);
  modbus_free(ctx);
  core.tcp().close();
  sim.terminate();
  sim.waitForFinished(5000);

  // The same cycle in process: no socket, only the framing and the checks.
  pq::sim::SimConfig config;
  config.server.mbap = true;
  auto peer = std::make_shared<pq::sim::SimPeer>(config);
  pq::LinkCore inproc;
  inproc.attach_peer(peer);
  inproc.set_framing(pq::Framing::Mbap);
  inproc.set_settings(pq::LinkSettings{1, 1, 9600});
  pq::RequestCycle local(inproc);
  std::vector<double> in_process;
  for (int i = 0; i < reads; ++i) {
    t.start();
    if (!local.TX(kFirst, pq::ValueKind::Float32, kRegisters).good()) ++failures;
    in_process.push_back(double(t.nsecsElapsed()) / 1000.0);
  }

  const double a = median_us(ours), b = median_us(theirs);
  std::printf("reads each            %d\n", reads);
  std::printf("libmodbus median us   %.1f\n", b);
  std::printf("link MBAP median us   %.1f\n", a);
  std::printf("ratio                 %.2f (goal <= 1.20)\n", b > 0 ? a / b : 0.0);
  std::printf("link in-process us    %.1f\n", median_us(in_process));
  std::printf("failed reads          %d\n", failures);
  return failures == 0 ? 0 : 1;
}

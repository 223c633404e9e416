// pqsim: the virtual power analyser on a pseudo-terminal or a TCP port.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "pq_build_info.h"
#include "sim/options.h"
#include "sim/pty_server.h"
#include "sim/register_model.h"
#include "sim/rtu_server.h"
#include "sim/tcp_server.h"
#include "sim/write_log_file.h"

namespace {

// Index 1 is written by the signal handler, index 0 is read in the event loop.
int g_signal_pipe[2] = {-1, -1};

// Only write() is called here because it is async-signal-safe; quitting the application from a
// handler is not. The byte carries no meaning beyond waking the notifier.
void on_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(g_signal_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so cleanup (the symlink) runs.
bool quit_on_signals(QCoreApplication& app) {
  // The pair has to exist before the handlers are installed, or an early signal would write to
  // descriptor -1. A signal that comes before the event loop runs is not lost: its byte waits in
  // the socket until exec() starts.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return false;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    // The byte has to be taken out, since the notifier fires again for as long as the socket is
    // readable.
    [[maybe_unused]] const auto n = ::read(g_signal_pipe[0], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

void print_line(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  // Output to a pipe is block-buffered, so without the flush a program that waits for the device
  // path or port would see nothing while the simulator runs.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Matches only when --version is the sole argument; parse_options does not know this switch.
  if (app.arguments().mid(1) == QStringList{QStringLiteral("--version")}) {
    print_line(QStringLiteral("pqsim " PQ_VERSION));
    return 0;
  }
  QString error;
  const auto options = pq::sim::parse_options(app.arguments().mid(1), &error);
  if (!options) {
    std::fprintf(stderr, "pqsim: %s\n%s", error.toLocal8Bit().constData(),
                 pq::sim::usage_text().toLocal8Bit().constData());
    // Exit code 2 marks a bad command line, 1 a failed set-up.
    return 2;
  }
  if (options->help) {
    std::fputs(pq::sim::usage_text().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (!quit_on_signals(app)) {
    std::perror("pqsim: signal set-up");
    return 1;
  }

  // One instrument per address on the line, each with its own seed, page
  // word, record memory and parameters; the first answers the line's frames
  // and hands the others theirs.
  struct Instrument {
    std::unique_ptr<pq::sim::RegisterModel> model;
    pq::sim::FaultSwitches faults;
    std::unique_ptr<pq::sim::RtuServer> server;
  };
  // Held by pointer so that growing the vector leaves each Instrument, and the faults handed to
  // its server, at the same address.
  std::vector<std::unique_ptr<Instrument>> instruments;
  pq::sim::WriteLogFile write_log;
  if (!options->write_log_path.isEmpty() && !write_log.open(options->write_log_path, &error)) {
    std::fprintf(stderr, "pqsim: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  for (std::size_t i = 0; i < options->addresses.size(); ++i) {
    const int address = options->addresses[i];
    // The seed depends on the position in the list, not on the address: 5,9 gets the same two
    // seeds as 1,2.
    const unsigned seed = pq::sim::instrument_seed(options->seed, static_cast<int>(i));
    auto instrument = std::make_unique<Instrument>();
    pq::sim::ModelConfig model_config;
    model_config.seed = seed;
    model_config.record_count = options->records;
    model_config.layout = options->layout;
    model_config.step_ms = options->step_clock_ms;
    instrument->model = std::make_unique<pq::sim::RegisterModel>(model_config);
    // The listener holds write_log by reference, so the log has to outlive the event loop.
    if (!options->write_log_path.isEmpty())
      instrument->model->set_write_listener(
          [&write_log](const pq::sim::WriteRecord& r) { write_log.append(r); });
    // An empty set means that no restriction was given. With --address 1-3 --fault-address 2,
    // instruments 1 and 3 get default settings and only 2 gets the switches.
    const bool faulty =
        options->fault_addresses.empty() || options->fault_addresses.count(address) > 0;
    instrument->faults.set(faulty ? options->faults : pq::sim::FaultSettings{});
    pq::sim::ServerConfig server_config;
    server_config.address = address;
    server_config.timing = {options->baud, options->turnaround_ms};
    server_config.mbap = options->mbap;
    instrument->server = std::make_unique<pq::sim::RtuServer>(
        *instrument->model, instrument->faults, server_config, seed);
    // The list is still empty on the first pass, because push_back comes after this, so the first
    // server is not added as its own neighbour.
    if (!instruments.empty()) instruments.front()->server->add_neighbour(instrument->server.get());
    instruments.push_back(std::move(instrument));
  }
  pq::sim::RtuServer& server = *instruments.front()->server;
  // The line's own faults (a TCP hang-up) are the switches as given.
  pq::sim::FaultSwitches faults;
  // --fault-address does not narrow these, as they belong to the connection and not to one
  // instrument.
  faults.set(options->faults);
  const std::chrono::milliseconds gap(options->frame_gap_ms);

  std::unique_ptr<pq::sim::PtyServer> pty;
  std::unique_ptr<pq::sim::TcpServer> tcp;
  if (options->pty) {
    pty = std::make_unique<pq::sim::PtyServer>(server, gap);
    if (options->strict_baud) pty->set_line_baud(options->baud);
    // The order matters: the link needs the device that open() creates, and the path is printed
    // only once both exist, so whoever reads it can use the link at once.
    if (!pty->open(&error) ||
        (!options->link_path.isEmpty() && !pty->make_link(options->link_path, &error))) {
      std::fprintf(stderr, "pqsim: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
    print_line(pty->device_path());
  } else {
    tcp = std::make_unique<pq::sim::TcpServer>(server, faults, gap);
    if (!tcp->listen(static_cast<quint16>(options->tcp_port), &error)) {
      std::fprintf(stderr, "pqsim: cannot listen on 127.0.0.1:%d: %s\n", options->tcp_port,
                   error.toLocal8Bit().constData());
      return 1;
    }
    // Prints the port actually bound, which differs from the option when that is 0.
    print_line(QString::number(tcp->port()));
  }
  const int code = app.exec();
  pty.reset();  // removes the symlink
  if (options->tally) {
    // Summed after the event loop has ended, so the counts are final. They go to stderr, which
    // leaves stdout with just the path or port.
    pq::sim::FaultTally t;
    long long requests = 0;
    for (const auto& instrument : instruments) {
      const pq::sim::FaultTally& one = instrument->server->fault_tally();
      requests += instrument->server->request_count();
      t.dropped += one.dropped;
      t.bad_crc += one.bad_crc;
      t.wrong_address += one.wrong_address;
      t.wrong_function += one.wrong_function;
      t.exceptions += one.exceptions;
      t.wrong_transaction += one.wrong_transaction;
    }
    std::fprintf(stderr,
                 "injected requests %lld\ninjected dropped %lld\ninjected bad_crc %lld\n"
                 "injected wrong_address %lld\ninjected wrong_function %lld\n"
                 "injected exceptions %lld\ninjected wrong_transaction %lld\n",
                 requests, t.dropped, t.bad_crc, t.wrong_address, t.wrong_function, t.exceptions,
                 t.wrong_transaction);
  }
  return code;
}

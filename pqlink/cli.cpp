#include "pqlink/cli.h"

#include <unistd.h>

#include "link/link_core.h"
#include "link/link_counters.h"
#include "link/request_cycle.h"
#include "link/traffic_decode.h"
#include "pqlink/interrupts.h"
#include "pqlink/journal_verb.h"
#include "pqlink/verb.h"
#include "records/data_call.h"

namespace pq {
namespace {

// The usage text: the program's options, then each verb's line from the table.
QString usage_text() {
  QString text = QStringLiteral(
      "usage: pqlink (--serial DEVICE [--baud B] | --tcp HOST:PORT) [--address A] [--timeout MS]\n"
      "              [--trace] [--stats] [--journal FILE | --no-journal] VERB\n"
      "       pqlink --version\n"
      "verbs:\n");
  for (const Verb& verb : verb_table())
    text += QStringLiteral("  ") + verb.usage + QLatin1Char('\n');
  text += QStringLiteral(
      "--timeout: the reply timer, 1000 ms; 3000 ms for records, as in the records window\n"
      "--trace: every frame in hex on stderr; --stats: the link's counters on stderr when\n"
      "         the verb ends, one 'stats NAME VALUE' line each\n"
      "--journal: the measurement journal patrols, downloads, harmonics and parameter reads\n"
      "           are kept in, $XDG_DATA_HOME/pqdesk/journal.sqlite (~/.local/share/pqdesk/)\n"
      "           by default; journal verbs need no --serial or --tcp\n");
  return text;
}

struct Options {
  QString serial_device;
  int baud = 9600;
  QString tcp_host;
  quint16 tcp_port = 0;
  int address = 1;
  int timeout_ms = 0;  // the reply timer; 0: the verb's own (reply_timeout_for)
  bool trace = false;
  bool stats = false;
  QString journal = journal::default_journal_path();  // empty: --no-journal
  QStringList verb;                                   // verb and its arguments
};

// The reply timer of a verb run without --timeout: the one of the window that
// runs the same work.
int reply_timeout_for(const Options& options) {
  if (options.timeout_ms > 0) return options.timeout_ms;
  if (options.verb.value(0) == QLatin1String("records"))
    return records::DownloadOptions().cycle.reply_timeout_ms;
  return CycleOptions().reply_timeout_ms;
}

// The journal's own verb reads the journal only.
bool journal_verb(const Options& options) {
  return options.verb.value(0) == QLatin1String("journal");
}

JournalChoice journal_choice(const Options& options) {
  JournalChoice choice;
  choice.path = options.journal;
  choice.address = options.address;
  if (options.tcp_host.isEmpty()) {
    choice.line = options.serial_device;
    choice.baud = options.baud;
  } else {
    choice.line = QStringLiteral("%1:%2").arg(options.tcp_host).arg(options.tcp_port);
  }
  return choice;
}

Options parse(const QStringList& args) {
  Options options;
  int i = 0;
  auto next = [&](const char* what) {
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 needs a value").arg(what)};
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--serial")) {
      options.serial_device = next("--serial");
    } else if (a == QLatin1String("--baud")) {
      options.baud = parse_in_range(next("--baud"), "--baud", 50, 4000000);
    } else if (a == QLatin1String("--tcp")) {
      const QString endpoint = next("--tcp");
      const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
      if (colon <= 0) throw UsageError(QStringLiteral("--tcp wants HOST:PORT"));
      options.tcp_host = endpoint.left(colon);
      options.tcp_port =
          static_cast<quint16>(parse_in_range(endpoint.mid(colon + 1), "port", 1, 65535));
    } else if (a == QLatin1String("--address")) {
      options.address = parse_in_range(next("--address"), "--address", 0, 255);
    } else if (a == QLatin1String("--timeout")) {
      options.timeout_ms = parse_in_range(next("--timeout"), "--timeout", 1, 600000);
    } else if (a == QLatin1String("--trace")) {
      options.trace = true;
    } else if (a == QLatin1String("--stats")) {
      options.stats = true;
    } else if (a == QLatin1String("--journal")) {
      options.journal = next("--journal");
      if (options.journal.isEmpty()) throw UsageError(QStringLiteral("--journal needs a file"));
    } else if (a == QLatin1String("--no-journal")) {
      options.journal.clear();
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      throw UsageError(QString());
    } else if (a.startsWith(QLatin1String("--"))) {
      throw UsageError(QStringLiteral("unknown option %1").arg(a));
    } else {
      options.verb = args.mid(i);
      break;
    }
  }
  if (options.verb.isEmpty()) throw UsageError(QStringLiteral("no verb given"));
  if (options.serial_device.isEmpty() == options.tcp_host.isEmpty() && !journal_verb(options))
    throw UsageError(QStringLiteral("give exactly one of --serial DEVICE and --tcp HOST:PORT"));
  return options;
}

}  // namespace

int run_pqlink(const QStringList& args, QTextStream& out, QTextStream& err) {
  Options options;
  try {
    options = parse(args);
  } catch (const UsageError& e) {
    if (!e.message.isEmpty()) err << "pqlink: " << e.message << '\n';
    err << usage_text();
    err.flush();
    return 2;
  }

  if (journal_verb(options)) {
    try {
      return verb_journal(options.verb.mid(1), journal_choice(options), out, err,
                          isatty(STDERR_FILENO) != 0);
    } catch (const UsageError& e) {
      err << "pqlink: " << e.message << '\n' << usage_text();
      err.flush();
      return 2;
    }
  }

  const int timeout_ms = reply_timeout_for(options);
  // From here a signal stops the work instead of ending the program.
  const Interrupts interrupts;
  LinkCore core;
  core.set_stop_flag(&interrupts.flag());
  LinkSettings settings;
  settings.address = options.address;
  settings.baud = options.baud;
  settings.port = 1;  // the device named on the command line stands for COM1
  core.set_settings(settings);
  LinkCounters counters;
  core.on_traffic = [&err, &counters, &options](const TrafficEvent& event) {
    counters.add(event);
    if (!options.trace) return;
    const char* arrow = event.direction == TrafficDirection::Sent       ? ">>"
                        : event.direction == TrafficDirection::Received ? "<<"
                                                                        : "xx";
    err << event.time.toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << arrow << " #"
        << event.request_id << ' ' << to_hex(event.bytes);
    // A reply that is not the answer says why; a silence says so.
    if (event.direction == TrafficDirection::Received &&
        event.verdict.verdict != AttemptVerdict::Good)
      err << (event.bytes.isEmpty() ? "" : " ") << '(' << verdict_text(event.verdict) << ')';
    err << Qt::endl;
  };
  // The counters on stderr however the verb ends.
  struct StatsPrinter {
    const Options& options;
    const LinkCounters& counters;
    QTextStream& err;
    ~StatsPrinter() {
      if (!options.stats) return;
      for (const auto& [name, value] : counters.lines())
        err << "stats " << name << ' ' << value << '\n';
      err.flush();
    }
  } stats_printer{options, counters, err};
  if (!options.tcp_host.isEmpty()) {
    core.set_network_mode(true);
    QString error;
    if (!core.tcp().connect_and_wait(options.tcp_host, options.tcp_port, timeout_ms * 3, &error)) {
      err << "pqlink: cannot connect to " << options.tcp_host << ':' << options.tcp_port << ": "
          << error << Qt::endl;
      return 1;
    }
  } else {
    const QString device = options.serial_device;
    core.set_port_resolver([device](int port) { return port == 1 ? device : QString(); });
  }

  CycleOptions cycle_options;
  cycle_options.reply_timeout_ms = timeout_ms;
  RequestCycle link(core, cycle_options);
  try {
    const QString& name = options.verb[0];
    for (const Verb& verb : verb_table()) {
      if (name != QLatin1String(verb.name)) continue;
      VerbCall call{link,       options.verb.mid(1),        out,
                    err,        isatty(STDERR_FILENO) != 0, journal_choice(options),
                    &interrupts};
      const int code = verb.run(call);
      if (!interrupts.interrupted()) return code;
      err << "pqlink: " << interrupts.text() << Qt::endl;
      return interrupts.exit_code();
    }
    throw UsageError{QStringLiteral("unknown verb %1").arg(name)};
  } catch (const UsageError& e) {
    err << "pqlink: " << e.message << '\n' << usage_text();
    err.flush();
    return 2;
  }
}

}  // namespace pq

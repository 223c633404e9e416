/*
 * Turns a command line into one run of a verb and an exit code. parse() fills Options; a verb that
 * needs no link then runs at once, while the others get a LinkCore, set up for a serial device or
 * a TCP connection and wrapped in a RequestCycle. Usage errors, whether found by parse() or thrown
 * by the verb, end in exit 2 with the usage text. The link part keeps an order: signals are taken
 * over first, then the core gets its stop flag, settings and traffic hook, and only then does it
 * connect.
 */
#include "pqlink/cli.h"

#include <unistd.h>

#include "link/link_core.h"
#include "link/link_counters.h"
#include "link/request_cycle.h"
#include "link/traffic_decode.h"
#include "pqlink/interrupts.h"
#include "pqlink/verb.h"

namespace pq {

// Built once, on the first call. parse() refuses a "--" argument missing from this table, so a new
// option needs an entry here and a branch there; with the entry alone it still ends as an unknown
// option.
const std::vector<ProgramOption>& program_options() {
  static const std::vector<ProgramOption> options = {
      {"--serial", "DEVICE"},
      {"--baud", "B", {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
      {"--tcp", "HOST:PORT"},
      {"--framing", "F", {"rtu", "mbap"}},
      {"--address", "A"},
      {"--timeout", "MS"},
      {"--trace"},
      {"--stats"},
      {"--journal", "FILE"},
      {"--no-journal"},
      {"--lang", "L", {"zh", "en"}},
      {"--version"},  // alone only: main() answers it
  };
  return options;
}

namespace {

// The usage text: the program's options, then each verb's line from the table.
QString usage_text() {
  QString text = QStringLiteral(
      "usage: pqlink (--serial DEVICE [--baud B] | --tcp HOST:PORT [--framing rtu|mbap])\n"
      "              [--address A] [--timeout MS]\n"
      "              [--trace] [--stats] [--journal FILE | --no-journal] [--lang zh|en] VERB\n"
      "       pqlink --version\n"
      "verbs:\n");
  for (const Verb& verb : verb_table())
    text += QStringLiteral("  ") + verb.usage + QLatin1Char('\n');
  text += QStringLiteral(
      "--framing: over --tcp, rtu (default) for a transparent serial-to-network converter,\n"
      "           mbap for a Modbus TCP gateway (usually port 502; --address is the unit id)\n"
      "--timeout: the reply timer, 1000 ms; 3000 ms for records, as in the records window\n"
      "--trace: every frame in hex on stderr; --stats: the link's counters on stderr when\n"
      "         the verb ends, one 'stats NAME VALUE' line each\n"
      "--journal: the measurement journal patrols, downloads, harmonics and parameter reads\n"
      "           are kept in, $XDG_DATA_HOME/pqdesk/journal.sqlite (~/.local/share/pqdesk/)\n"
      "           by default; journal verbs need no --serial or --tcp\n"
      "--lang: the language of the lines for people, zh or en (default: the system's)\n");
  return text;
}

// What parse() read, with the defaults for options not given. An empty serial_device or tcp_host
// means it was not given; after parse() exactly one of the two is set whenever the verb needs a
// link.
struct Options {
  QString serial_device;
  int baud = 9600;
  QString tcp_host;
  quint16 tcp_port = 0;
  Framing framing = Framing::Rtu;
  int address = 1;
  int timeout_ms = 0;  // the reply timer; 0: the verb's own (reply_timeout_for)
  bool trace = false;
  bool stats = false;
  QString journal = journal::default_journal_path();  // empty: --no-journal
  QStringList verb;                                   // verb and its arguments
};

// The reply timer of a verb run without --timeout: the one of the window that
// runs the same work.
int reply_timeout_for(const Options& options, const Verb* verb) {
  // 0 can stand for "not given" because --timeout is read with a lower bound of 1. With --timeout
  // 500, a verb whose own timer is 3000 ms still waits 500.
  if (options.timeout_ms > 0) return options.timeout_ms;
  if (verb && verb->reply_timeout_ms > 0) return verb->reply_timeout_ms;
  return CycleOptions().reply_timeout_ms;
}

bool is_program_option(const QString& arg) {
  for (const ProgramOption& option : program_options())
    if (arg == QLatin1String(option.name)) return true;
  return false;
}

// The line is what the journal knows the connection by: the device, or for --tcp gw:502 the text
// "gw:502". The serial branch also runs when neither was given, which a verb without a link
// allows, and the line is then empty.
JournalChoice journal_choice(const Options& options) {
  JournalChoice choice;
  choice.path = options.journal;
  choice.address = options.address;
  if (options.tcp_host.isEmpty()) {
    choice.line = options.serial_device;
    choice.baud = options.baud;
  } else {
    choice.line = QStringLiteral("%1:%2").arg(options.tcp_host).arg(options.tcp_port);
    // The journal's line says how it was spoken to when that is not plain RTU.
    if (options.framing == Framing::Mbap)
      choice.line += QStringLiteral(" ") + QString::fromLatin1(framing_name(options.framing));
  }
  return choice;
}

// Reads options up to the first argument that is not one; it and everything after it become the
// verb and its arguments, so a --export behind the verb is not looked at here. A repeated option
// takes its last value. Checks that span several options wait until the loop is over, which leaves
// their order free.
Options parse(const QStringList& args) {
  Options options;
  int i = 0;
  // Moves the loop's own i onto the value, hence the capture by reference; the loop's ++i then
  // steps past both.
  auto next = [&](const char* what) {
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 needs a value").arg(what)};
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const QString& a = args[i];
    // --help is not in the table, so it is let through here to reach its own branch below.
    if (a.startsWith(QLatin1String("--")) && a != QLatin1String("--help") && !is_program_option(a))
      throw UsageError(QStringLiteral("unknown option %1").arg(a));
    if (a == QLatin1String("--serial")) {
      options.serial_device = next("--serial");
    } else if (a == QLatin1String("--baud")) {
      options.baud = parse_in_range(next("--baud"), "--baud", 50, 4000000);
    } else if (a == QLatin1String("--tcp")) {
      const QString endpoint = next("--tcp");
      // The last colon divides host from port: a:b:502 gives host a:b. A result of -1 is a missing
      // colon and 0 an empty host, and both are refused.
      const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
      if (colon <= 0) throw UsageError(QStringLiteral("--tcp wants HOST:PORT"));
      options.tcp_host = endpoint.left(colon);
      options.tcp_port =
          static_cast<quint16>(parse_in_range(endpoint.mid(colon + 1), "port", 1, 65535));
    } else if (a == QLatin1String("--framing")) {
      const QString framing = next("--framing");
      if (framing == QLatin1String("mbap"))
        options.framing = Framing::Mbap;
      else if (framing == QLatin1String("rtu"))
        options.framing = Framing::Rtu;
      else
        throw UsageError(QStringLiteral("--framing takes rtu or mbap, not %1").arg(framing));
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
      // The empty path is the mark for no journal, which is why --journal refuses an empty name.
      // Of --journal and --no-journal the later one wins.
      options.journal.clear();
    } else if (a == QLatin1String("--lang")) {
      next("--lang");  // main() took a whole --lang L and installed its language
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      // The empty message makes run_pqlink print the usage alone, without a "pqlink:" line; the
      // exit code is still 2.
      throw UsageError(QString());
    } else if (a.startsWith(QLatin1String("--"))) {
      // Reached by an option that is in the table but has no branch above, such as --version given
      // along with other arguments.
      throw UsageError(QStringLiteral("unknown option %1").arg(a));
    } else {
      options.verb = args.mid(i);
      break;
    }
  }
  // Past this check verb[0] exists, which run_pqlink relies on too.
  if (options.verb.isEmpty()) throw UsageError(QStringLiteral("no verb given"));
  // An unknown verb wants a link too; it is told once the link is up.
  const Verb* verb = find_verb(options.verb[0]);
  // The two isEmpty() results are equal when both options were given or neither was, and both
  // cases are refused. A verb that needs no link passes either way.
  if (options.serial_device.isEmpty() == options.tcp_host.isEmpty() && (!verb || verb->needs_link))
    throw UsageError(QStringLiteral("give exactly one of --serial DEVICE and --tcp HOST:PORT"));
  if (options.framing == Framing::Mbap && options.tcp_host.isEmpty())
    throw UsageError(QStringLiteral("--framing mbap goes with --tcp HOST:PORT"));
  return options;
}

// Runs `verb` with `call`: a usage error is exit 2 with the usage; an
// interrupted verb ends with 128 + the signal.
int run_verb(const Verb& verb, VerbCall& call) {
  try {
    const int code = verb.run(call);
    // Without a link there are no interrupts in the call and the verb's code stands. Otherwise an
    // interrupt replaces even a 0: SIGINT is signal 2, so the exit code is 130.
    if (!call.interrupts || !call.interrupts->interrupted()) return code;
    call.err << "pqlink: " << call.interrupts->text() << Qt::endl;
    return call.interrupts->exit_code();
  } catch (const UsageError& e) {
    call.err << "pqlink: " << e.message << '\n' << usage_text();
    call.err.flush();
    return 2;
  }
}

}  // namespace

// The order of the locals matters, since they are destroyed in reverse: the cycle goes before the
// core it works on, the stats printer before the counters it reads, and the core before the
// Interrupts whose flag it was given.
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

  const Verb* verb = find_verb(options.verb[0]);
  // stderr is asked, not stdout, because progress is drawn there; stdout can go to a file without
  // losing it.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  // This path leaves before Interrupts is made, so a signal keeps its usual effect unless the verb
  // makes its own, as verb_journal_push does.
  if (verb && !verb->needs_link) {
    VerbCall call{nullptr, options.verb.mid(1), out, err, terminal, journal_choice(options)};
    return run_verb(*verb, call);
  }

  const int timeout_ms = reply_timeout_for(options, verb);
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
    // Counted before the --trace test, so --stats works without the trace.
    counters.add(event);
    if (!options.trace) return;
    const char* arrow = event.direction == TrafficDirection::Sent       ? ">>"
                        : event.direction == TrafficDirection::Received ? "<<"
                                                                        : "xx";
    err << event.time.toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << arrow << " #"
        << event.request_id << ' ';
    // A Modbus TCP frame's header fields lead its line.
    const QString header = mbap_header_text(decode_traffic(event));
    if (!header.isEmpty()) err << '[' << header << "] ";
    err << to_hex(event.bytes);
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
    // Runs on every return below, the failed connect and the unknown verb included, and so prints
    // after their messages.
    ~StatsPrinter() {
      if (!options.stats) return;
      for (const auto& [name, value] : counters.lines())
        err << "stats " << name << ' ' << value << '\n';
      err.flush();
    }
  } stats_printer{options, counters, err};
  if (!options.tcp_host.isEmpty()) {
    core.set_network_mode(true);
    core.set_framing(options.framing);
    QString error;
    // Connecting may take three reply timers: 3000 for a timer of 1000.
    if (!core.tcp().connect_and_wait(options.tcp_host, options.tcp_port, timeout_ms * 3, &error)) {
      err << "pqlink: cannot connect to " << options.tcp_host << ':' << options.tcp_port << ": "
          << error << Qt::endl;
      return 1;
    }
  } else {
    // The resolver keeps its own copy of the name and answers only for port 1, the number put in
    // the settings above.
    const QString device = options.serial_device;
    core.set_port_resolver([device](int port) { return port == 1 ? device : QString(); });
  }

  CycleOptions cycle_options;
  cycle_options.reply_timeout_ms = timeout_ms;
  RequestCycle link(core, cycle_options);
  // With --tcp the connection is already up here, so a failed connect is reported ahead of an
  // unknown verb, with exit 1 instead of 2.
  if (!verb) {
    err << "pqlink: unknown verb " << options.verb[0] << '\n' << usage_text();
    err.flush();
    return 2;
  }
  VerbCall call{&link,    options.verb.mid(1),     out,        err,
                terminal, journal_choice(options), &interrupts};
  call.stats = options.stats;
  return run_verb(*verb, call);
}

}  // namespace pq

#include "pqlink/cli.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "link/link_core.h"
#include "link/page_lock.h"
#include "link/request_cycle.h"
#include "live/live_block.h"
#include "live/poll_result.h"
#include "live/poll_sequence.h"
#include "pqlink/harmonics_verb.h"
#include "pqlink/headless.h"
#include "pqlink/params_verb.h"
#include "pqlink/patrol_verb.h"
#include "pqlink/records_verb.h"
#include "records/data_call.h"

namespace pq {
namespace {

constexpr const char* kUsage =
    "usage: pqlink (--serial DEVICE [--baud B] | --tcp HOST:PORT) [--address A] [--timeout MS]\n"
    "              [--trace] VERB\n"
    "       pqlink --version\n"
    "verbs:\n"
    "  read REGISTER KIND COUNT [--repeat N]   KIND 1 bytes, 2 int16, 3 int32, 4 float32\n"
    "  write REGISTER KIND VALUE               KIND 1 int32, anything else float32\n"
    "  lock PAGEWORD                           e.g. 0, 1, 0x80000000, 0x40000000\n"
    "  poll                                    page-0 lock and check, then the live values\n"
    "  patrol --count N [--delay S] --export FILE   N polls logged to .XLS, .xlsx or .csv\n"
    "  harmonics --export FILE                 harmonics and waveform to .XLS, .xlsx or .csv\n"
    "  params read FILE | write FILE [--keep-going] | diff FILE   the parameter table\n"
    "  records --export FILE [--retries N]     every logged record, as the records window "
    "exports\n"
    "--timeout: the reply timer, 1000 ms; 3000 ms for records, as in the records window\n";

struct Options {
  QString serial_device;
  int baud = 9600;
  QString tcp_host;
  quint16 tcp_port = 0;
  int address = 1;
  int timeout_ms = 0;  // the reply timer; 0: the verb's own (reply_timeout_for)
  bool trace = false;
  QStringList verb;  // verb and its arguments
};

class UsageError {
 public:
  explicit UsageError(QString message) : message(std::move(message)) {}
  QString message;
};

std::int64_t parse_integer(const QString& text, const char* what) {
  bool ok = false;
  const qlonglong value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toLongLong(&ok, 16)
                              : text.toLongLong(&ok, 10);
  if (!ok) throw UsageError(QStringLiteral("%1 is not a whole number: %2").arg(what, text));
  return value;
}

int parse_in_range(const QString& text, const char* what, std::int64_t low, std::int64_t high) {
  const std::int64_t value = parse_integer(text, what);
  if (value < low || value > high)
    throw UsageError(
        QStringLiteral("%1 must be %2 to %3: %4").arg(what).arg(low).arg(high).arg(text));
  return static_cast<int>(value);
}

// The reply timer of a verb run without --timeout: the one of the window that
// runs the same work.
int reply_timeout_for(const Options& options) {
  if (options.timeout_ms > 0) return options.timeout_ms;
  if (options.verb.value(0) == QLatin1String("records"))
    return records::DownloadOptions().cycle.reply_timeout_ms;
  return CycleOptions().reply_timeout_ms;
}

Options parse(const QStringList& args) {
  Options options;
  int i = 0;
  auto next = [&](const char* what) {
    if (i + 1 >= args.size()) throw UsageError(QStringLiteral("%1 needs a value").arg(what));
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
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      throw UsageError(QString());
    } else if (a.startsWith(QLatin1String("--"))) {
      throw UsageError(QStringLiteral("unknown option %1").arg(a));
    } else {
      options.verb = args.mid(i);
      break;
    }
  }
  if (options.serial_device.isEmpty() == options.tcp_host.isEmpty())
    throw UsageError(QStringLiteral("give exactly one of --serial DEVICE and --tcp HOST:PORT"));
  if (options.verb.isEmpty()) throw UsageError(QStringLiteral("no verb given"));
  return options;
}

QString value_text(double value, ValueKind kind) {
  if (kind == ValueKind::Float32) return QString::number(value, 'g', 9);
  return QString::number(static_cast<qlonglong>(value));
}

QString outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoReply:
      return QStringLiteral("no reply");
    case Outcome::BadReply:
      return QStringLiteral(
          "bad reply (CRC error, incomplete reply, or not the answer to the request)");
    case Outcome::NotSent:
      return QStringLiteral("request not sent");
    default:
      return QString::fromLatin1(outcome_name(outcome));
  }
}

// Why a request failed, with the platform's reason when it never went out
// and the instrument's exception code when it refused the request.
QString failure_text(Outcome outcome, int exception_code, const QString& error) {
  if (outcome == Outcome::Exception)
    return QStringLiteral("exception %1: %2")
        .arg(exception_code)
        .arg(QString::fromLatin1(exception_name(exception_code)));
  const QString text = outcome_text(outcome);
  return error.isEmpty() ? text : text + QStringLiteral(": ") + error;
}

QString failure_text(const RequestCycle& link) {
  return failure_text(link.last_outcome(), link.last_exception_code(), link.last_error());
}

int verb_read(RequestCycle& link, const QStringList& verb, QTextStream& out, QTextStream& err) {
  if (verb.size() != 4 && !(verb.size() == 6 && verb[4] == QLatin1String("--repeat")))
    throw UsageError(QStringLiteral("read REGISTER KIND COUNT [--repeat N]"));
  const int reg = parse_in_range(verb[1], "REGISTER", 0, 65535);
  const auto kind = static_cast<ValueKind>(parse_in_range(verb[2], "KIND", 1, 4));
  const int count = parse_in_range(verb[3], "COUNT", 1, 255);
  if ((kind == ValueKind::Int32 || kind == ValueKind::Float32) && count % 2 != 0)
    throw UsageError(QStringLiteral("COUNT must be even for 32-bit kinds"));
  if (verb.size() == 4) {
    const ReadResult result = link.TX(reg, kind, count);
    if (!result.good()) {
      err << "pqlink: read failed: " << failure_text(link) << Qt::endl;
      return 1;
    }
    for (double v : result.values) out << value_text(v, kind) << '\n';
    out.flush();
    return 0;
  }
  const int repeat = parse_in_range(verb[5], "--repeat", 1, 100000000);
  std::vector<double> round_trips;
  int good = 0, no_reply = 0, bad_reply = 0, exceptions = 0, not_sent = 0;
  QElapsedTimer clock;
  for (int n = 0; n < repeat; ++n) {
    clock.start();
    const ReadResult result = link.TX(reg, kind, count);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    switch (result.outcome) {
      case Outcome::Good:
        ++good;
        round_trips.push_back(ms);
        break;
      case Outcome::NoReply:
        ++no_reply;
        break;
      case Outcome::BadReply:
        ++bad_reply;
        break;
      case Outcome::Exception:
        ++exceptions;
        break;
      default:
        ++not_sent;
        break;
    }
  }
  std::sort(round_trips.begin(), round_trips.end());
  auto ms = [](double v) { return QString::number(v, 'f', 3); };
  out << "requests " << repeat << ", good " << good << ", no reply " << no_reply << ", bad reply "
      << bad_reply;
  if (exceptions > 0) out << ", exception " << exceptions;
  out << ", not sent " << not_sent;
  if (!round_trips.empty())
    out << ", round trip ms min " << ms(round_trips.front()) << " median "
        << ms(round_trips[round_trips.size() / 2]) << " max " << ms(round_trips.back());
  out << Qt::endl;
  if (good == repeat) return 0;
  err << "pqlink: " << (repeat - good) << " of " << repeat << " reads failed";
  if (link.last_outcome() == Outcome::Exception)
    err << " (last: " << failure_text(link) << ")";
  else if (!link.last_error().isEmpty())
    err << " (last: " << link.last_error() << ")";
  err << Qt::endl;
  return 1;
}

int verb_write(RequestCycle& link, const QStringList& verb, QTextStream& err) {
  if (verb.size() != 4) throw UsageError(QStringLiteral("write REGISTER KIND VALUE"));
  const int reg = parse_in_range(verb[1], "REGISTER", 0, 65535);
  const int kind = parse_in_range(verb[2], "KIND", 1, 4);
  bool ok = false;
  const double value = verb[3].toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw UsageError(QStringLiteral("VALUE is not a number: %1").arg(verb[3]));
  // Kind 1 goes out as an int32, exactly; a value outside it would be written clipped.
  if (kind == 1 && (value < -2147483648.5 || value >= 2147483647.5))
    throw UsageError(QStringLiteral("VALUE does not fit an int32: %1").arg(verb[3]));
  if (kind != 1 && std::abs(value) > 3.4028234663852886e38)
    throw UsageError(QStringLiteral("VALUE is not a number that fits a float32: %1").arg(verb[3]));
  if (!link.TX_set(kind, reg >> 8, reg & 0xFF, value)) {
    err << "pqlink: write failed: " << failure_text(link) << Qt::endl;
    return 1;
  }
  return 0;
}

int verb_lock(RequestCycle& link, const QStringList& verb, QTextStream& err) {
  if (verb.size() != 2) throw UsageError(QStringLiteral("lock PAGEWORD"));
  const std::int64_t word = parse_integer(verb[1], "PAGEWORD");
  if (word < INT32_MIN || word > UINT32_MAX)
    throw UsageError(QStringLiteral("PAGEWORD must fit 32 bits"));
  if (!link.lock_set(static_cast<std::int32_t>(static_cast<std::uint32_t>(word)))) {
    err << "pqlink: lock failed: " << failure_text(link) << Qt::endl;
    return 1;
  }
  return 0;
}

// The window's poll, printing the eleven live values instead of showing them.
class PrintingPollView : public live::PollView {
 public:
  explicit PrintingPollView(QTextStream& out) : out_(out) {}
  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override {}
  void poll_succeeded(const live::PollResult& result) override {
    for (std::size_t k = 0; k < live::kLiveValues.size(); ++k)
      out_ << QString::fromUtf8(live::kLiveValues[k].label) << ' ' << result.live_cells[k].text
           << '\n';
    out_.flush();
  }

 private:
  QTextStream& out_;
};

int verb_poll(RequestCycle& link, const QStringList& verb, QTextStream& out, QTextStream& err) {
  if (verb.size() != 1) throw UsageError(QStringLiteral("poll takes no arguments"));
  PrintingPollView view(out);
  live::PollSequence poll(ViewChannel<live::PollView>(view), live::PollSequence::Mode::SinglePoll,
                          link.options());
  ConsolePrompter prompter(err);  // prints the page check's message
  run_headless(link, poll, prompter);
  switch (poll.result()) {
    case live::PollSequence::Result::Polled:
      return 0;
    case live::PollSequence::Result::ReadFailed:
      err << "pqlink: poll failed: "
          << failure_text(poll.read_outcome(), poll.exception_code(), poll.link_error())
          << Qt::endl;
      return 1;
    default:
      if (!poll.link_error().isEmpty()) err << "pqlink: (" << poll.link_error() << ")" << Qt::endl;
      return 1;
  }
}

}  // namespace

int run_pqlink(const QStringList& args, QTextStream& out, QTextStream& err) {
  Options options;
  try {
    options = parse(args);
  } catch (const UsageError& e) {
    if (!e.message.isEmpty()) err << "pqlink: " << e.message << '\n';
    err << kUsage;
    err.flush();
    return 2;
  }

  const int timeout_ms = reply_timeout_for(options);
  LinkCore core;
  LinkSettings settings;
  settings.address = options.address;
  settings.baud = options.baud;
  settings.port = 1;  // the device named on the command line stands for COM1
  core.set_settings(settings);
  if (options.trace) {
    core.on_traffic = [&err](const TrafficEvent& event) {
      const char* arrow = event.direction == TrafficDirection::Sent       ? ">>"
                          : event.direction == TrafficDirection::Received ? "<<"
                                                                          : "xx";
      err << event.time.toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << arrow << " #"
          << event.request_id << ' ' << to_hex(event.bytes) << Qt::endl;
    };
  }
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
    const QString& verb = options.verb[0];
    if (verb == QLatin1String("read")) return verb_read(link, options.verb, out, err);
    if (verb == QLatin1String("write")) return verb_write(link, options.verb, err);
    if (verb == QLatin1String("lock")) return verb_lock(link, options.verb, err);
    if (verb == QLatin1String("poll")) return verb_poll(link, options.verb, out, err);
    if (verb == QLatin1String("patrol")) return verb_patrol(link, options.verb.mid(1), out, err);
    if (verb == QLatin1String("harmonics"))
      return verb_harmonics(link, options.verb.mid(1), out, err, isatty(STDERR_FILENO));
    if (verb == QLatin1String("params"))
      return verb_params(link, options.verb.mid(1), out, err, isatty(STDERR_FILENO));
    if (verb == QLatin1String("records"))
      return verb_records(link, options.verb.mid(1), out, err, isatty(STDERR_FILENO));
    throw UsageError(QStringLiteral("unknown verb %1").arg(verb));
  } catch (const UsageError& e) {
    err << "pqlink: " << e.message << '\n' << kUsage;
    err.flush();
    return 2;
  } catch (const ParamsUsageError& e) {
    err << "pqlink: " << e.message << '\n' << kUsage;
    err.flush();
    return 2;
  } catch (const RecordsUsageError& e) {
    err << "pqlink: " << e.message << '\n' << kUsage;
    err.flush();
    return 2;
  } catch (const PatrolUsageError& e) {
    err << "pqlink: " << e.message << '\n' << kUsage;
    err.flush();
    return 2;
  }
}

}  // namespace pq

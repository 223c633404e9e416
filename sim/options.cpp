/*
 * Turns the command line into a SimOptions in two stages: one pass stores each switch as it is
 * met, then checks on combinations run once the whole line is known. Plain numeric switches go
 * through a table of limits and setters, while those with their own syntax have their own
 * branches. The first problem ends parsing with a message and an empty result. A repeated switch
 * that takes a value overwrites the earlier one.
 */
#include "sim/options.h"

#include <algorithm>
#include <functional>
#include <map>

#include "link/address_list.h"

namespace pq::sim {

namespace {

// Both limits are inclusive. Empty text, trailing letters and int overflow fail just like a value
// out of range.
std::optional<int> to_int(const QString& text, int low, int high) {
  bool ok = false;
  // Base 0 takes the base from the prefix: 0x10 is 16, and 010 is octal 8.
  const int value = text.toInt(&ok, 0);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// Empty parts are skipped and duplicates fold, so "5,,17,5" gives {5, 17}; one bad part rejects
// the whole list.
std::optional<std::set<int>> to_record_list(const QString& text) {
  std::set<int> out;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    const auto n = to_int(part.trimmed(), 1, 0x7FFFFFFF);
    if (!n) return std::nullopt;
    out.insert(*n);
  }
  // Text made of nothing but commas ends up here; it is refused so that the switch cannot be given
  // without effect.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

// Printed by main on stdout for --help and on stderr after a parse error. The text ends in a
// newline, so callers add none. Its defaults and ranges are plain words that have to be kept in
// step with the code by hand.
QString usage_text() {
  return QStringLiteral(
      "Usage: pqsim (--pty [--link PATH] | --tcp PORT [--mbap]) [options]\n"
      "A virtual power analyser that answers Modbus RTU like the real one.\n"
      "\n"
      "Serving:\n"
      "  --pty                 serve on a pseudo-terminal; prints its device path\n"
      "  --link PATH           also make a symlink PATH to the device (removed on exit)\n"
      "  --tcp PORT            serve RTU frames over TCP on 127.0.0.1 (0: a free port);\n"
      "                        prints the port\n"
      "  --mbap                with --tcp: speak Modbus TCP (MBAP header, no CRC) as a\n"
      "                        gateway with the instrument behind it; a unit id other\n"
      "                        than the address gets no reply\n"
      "  --address A[,B|-C..]  device address, 1-247 (default 1); a list (1,2,5) or\n"
      "                        range (1-10) puts one instrument on the line for each,\n"
      "                        the n-th (from 0) with seed S+n\n"
      "  --fault-address LIST  the fault switches act on these addresses only\n"
      "  --records N           records in the log (default 3000)\n"
      "  --layout small|large  112- or 548-byte records (default small)\n"
      "  --seed S              seed of every generated value (default 1)\n"
      "  --step-clock MS       the instrument's time starts at 0 and moves on MS ms with\n"
      "                        every read or write it handles, instead of following\n"
      "                        the real clock: the same seed and the same requests\n"
      "                        then give the same bytes (default: real time)\n"
      "  --baud B              pace replies as at B baud, 10 bits a byte (default: no pacing)\n"
      "  --strict-baud         with --pty and --baud: frames sent while the port is set\n"
      "                        to another baud rate are noise and get no reply\n"
      "  --turnaround MS       instrument's delay before it answers (default 0)\n"
      "  --frame-gap MS        silence that ends an incomplete frame (default 20)\n"
      "  --write-log FILE      append a line to FILE for every write handled:\n"
      "                        first register, data bytes in hex, then 'ok' or\n"
      "                        'error C' (C: the exception code answered)\n"
      "\n"
      "Faults (each alone or together):\n"
      "  --silent              answer nothing\n"
      "  --silent-requests A-B no reply to requests A to B (from 1), then answers again\n"
      "  --drop-every N        no reply to every N-th request\n"
      "  --bad-crc-every N     corrupt the CRC of the reply to every N-th request (RTU)\n"
      "  --split BYTES         send replies in pieces of BYTES...\n"
      "  --split-pause MS      ...with MS between them (default 20)\n"
      "  --delay MS            start every reply MS later\n"
      "  --exception-every N   answer every N-th request with a 5-byte exception (code 4)\n"
      "  --garbage N           N noise bytes before every reply\n"
      "  --garbage-every N     ...before the reply to every N-th request only\n"
      "  --page-position N     register 1's low byte reports page N in every reply\n"
      "                        that holds it, so no lock ever shows page 0\n"
      "  --ignore-lock         page-word writes get no reply and no effect\n"
      "  --bad-record K[,K..]  store record K (from 1) with a wrong checksum\n"
      "  --close-after N       TCP: hang up after N requests\n"
      "  --parity-every N      flip a bit in the reply to every N-th request (a parity\n"
      "                        error on a real line)\n"
      "  --wrong-address-every N  the reply to every N-th request names another device\n"
      "                        address (CRC valid), as a late or stray reply would\n"
      "  --wrong-function-every N  the reply to every N-th request names another function\n"
      "                        (3 -> 4, 16 -> 15; CRC valid)\n"
      "  --wrong-transaction-every N  with --mbap: the reply to every N-th request\n"
      "                        carries another transaction id (not one just sent)\n"
      "\n"
      "  --tally               on exit, print on stderr what the fault switches did,\n"
      "                        one 'injected NAME COUNT' line each: requests, dropped,\n"
      "                        bad_crc, wrong_address, wrong_function, exceptions,\n"
      "                        wrong_transaction\n"
      "  --help                this text\n"
      "  --version             the version\n"
      "Stops on SIGTERM or SIGINT.\n");
}

// error must point to a QString, since each failure path writes to it without a test; on success
// it is left untouched.
std::optional<SimOptions> parse_options(const QStringList& arguments, QString* error) {
  SimOptions o;
  // Switches that take a number: name -> (low, high, where it goes).
  struct NumberSwitch {
    // Inclusive limits, checked before store is called, so the setters need no tests of their own.
    int low, high;
    std::function<void(int)> store;
  };
  // An alias into o, so whatever is stored through f is already part of the result.
  FaultSettings& f = o.faults;
  // The setters refer to the locals o and f, so the table must not outlive this call. The every-N
  // switches start at 1, so an explicit 0 is refused; the checks at the end read a value above 0
  // as "switched on".
  const std::map<QString, NumberSwitch> numbers = {
      {"--tcp", {0, 65535, [&](int v) { o.tcp_port = v; }}},
      {"--records", {0, 10000000, [&](int v) { o.records = v; }}},
      {"--seed", {0, 0x7FFFFFFF, [&](int v) { o.seed = static_cast<unsigned>(v); }}},
      {"--baud", {50, 4000000, [&](int v) { o.baud = v; }}},
      {"--step-clock", {0, 3600000, [&](int v) { o.step_clock_ms = v; }}},
      {"--turnaround", {0, 60000, [&](int v) { o.turnaround_ms = v; }}},
      {"--frame-gap", {1, 60000, [&](int v) { o.frame_gap_ms = v; }}},
      {"--drop-every", {1, 1000000, [&](int v) { f.drop_every = v; }}},
      {"--bad-crc-every", {1, 1000000, [&](int v) { f.bad_crc_every = v; }}},
      {"--split", {1, 100000, [&](int v) { f.split_bytes = v; }}},
      {"--split-pause", {0, 60000, [&](int v) { f.split_pause_ms = v; }}},
      {"--delay", {0, 600000, [&](int v) { f.delay_ms = v; }}},
      {"--exception-every", {1, 1000000, [&](int v) { f.exception_every = v; }}},
      {"--garbage", {1, 1000, [&](int v) { f.garbage_bytes = v; }}},
      {"--garbage-every", {1, 1000000, [&](int v) { f.garbage_every = v; }}},
      {"--page-position", {1, 255, [&](int v) { f.page_position = v; }}},
      {"--close-after", {1, 1000000, [&](int v) { f.close_after = v; }}},
      {"--parity-every", {1, 1000000, [&](int v) { f.parity_every = v; }}},
      {"--wrong-address-every", {1, 1000000, [&](int v) { f.wrong_address_every = v; }}},
      {"--wrong-function-every", {1, 1000000, [&](int v) { f.wrong_function_every = v; }}},
      {"--wrong-transaction-every", {1, 1000000, [&](int v) { f.wrong_transaction_every = v; }}},
  };

  // Counted by index because needs_value moves i on past the value it takes.
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // arg stays bound to the switch itself after i has moved, so messages still name the right
    // one. The next argument is taken whatever it looks like: in "--link --tcp", the path is
    // "--tcp".
    const auto needs_value = [&]() -> std::optional<QString> {
      if (i + 1 >= arguments.size()) {
        *error = QStringLiteral("%1 needs a value").arg(arg);
        return std::nullopt;
      }
      return arguments[++i];
    };
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so an unknown switch further along still fails instead of showing the
      // help.
      o.help = true;
    } else if (arg == "--pty") {
      o.pty = true;
    } else if (arg == "--mbap") {
      o.mbap = true;
    } else if (arg == "--strict-baud") {
      o.strict_baud = true;
    } else if (arg == "--silent") {
      f.silent = true;
    } else if (arg == "--ignore-lock") {
      f.ignore_lock = true;
    } else if (arg == "--tally") {
      o.tally = true;
    } else if (arg == "--link") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      o.link_path = *v;
    } else if (arg == "--write-log") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      o.write_log_path = *v;
    } else if (arg == "--layout") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      // In the error returns of this form the assignment binds tighter than the comma: the message
      // is stored first, and nullopt is what is returned.
      if (*v == "small")
        o.layout = RecordLayout::Small;
      else if (*v == "large")
        o.layout = RecordLayout::Large;
      else
        return *error = QStringLiteral("--layout takes small or large, not %1").arg(*v),
               std::nullopt;
    } else if (arg == "--address" || arg == "--fault-address") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      const auto list = parse_address_list(*v);
      if (!list)
        return *error = QStringLiteral("%1 takes addresses 1-247, like 5, 1,2,5 or 1-10, not '%2'")
                            .arg(arg, *v),
               std::nullopt;
      // A second --address replaces the first list instead of adding to it. front() needs a list
      // with at least one entry.
      if (arg == "--address") {
        o.addresses = *list;
        o.address = list->front();
      } else {
        // Kept as a set because main only asks whether an address is in it; order and repeats do
        // not matter.
        o.fault_addresses = std::set<int>(list->begin(), list->end());
      }
    } else if (arg == "--silent-requests") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      // A single number stands for a range of one: "4" splits into one part, and the end is copied
      // from the start. "4-9" gives 4 and 9, while "4-" fails on its empty second part and "9-4"
      // on the order.
      const QStringList ends = v->split('-');
      const auto from = to_int(ends.front().trimmed(), 1, 0x7FFFFFFF);
      const auto to = ends.size() == 2 ? to_int(ends.back().trimmed(), 1, 0x7FFFFFFF) : from;
      // The presence tests have to come before the comparison, which dereferences both values.
      if (ends.size() > 2 || !from || !to || *to < *from)
        return *error = QStringLiteral("--silent-requests takes request numbers A-B, like 4-9"),
               std::nullopt;
      f.silent_from = *from;
      f.silent_to = *to;
    } else if (arg == "--bad-record") {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      const auto list = to_record_list(*v);
      if (!list)
        return *error = QStringLiteral("--bad-record takes record numbers from 1, like 5,17"),
               std::nullopt;
      f.bad_records = *list;
    } else if (const auto it = numbers.find(arg); it != numbers.end()) {
      const auto v = needs_value();
      if (!v) return std::nullopt;
      // The limits come from the table entry: "--frame-gap 0" fails here against its minimum of 1,
      // and the message quotes both ends.
      const auto n = to_int(*v, it->second.low, it->second.high);
      if (!n) {
        *error = QStringLiteral("%1 takes a number from %2 to %3, not '%4'")
                     .arg(arg)
                     .arg(it->second.low)
                     .arg(it->second.high)
                     .arg(*v);
        return std::nullopt;
      }
      it->second.store(*n);
    } else {
      *error = QStringLiteral("unknown switch '%1' (see --help)").arg(arg);
      return std::nullopt;
    }
  }
  // Returns ahead of the combination checks, so --help alone is accepted although it names neither
  // --pty nor --tcp.
  if (o.help) return o;
  // The two sides are equal when both ways of serving were given or neither was, so one test
  // covers both mistakes. Port 0 counts as given; the test relies on tcp_port being negative until
  // --tcp sets it.
  if (o.pty == (o.tcp_port >= 0)) {
    *error = QStringLiteral("give either --pty or --tcp PORT");
    return std::nullopt;
  }
  // Exactly one way of serving is left at this point, so testing pty is enough to tell that --tcp
  // is absent.
  if (o.mbap && o.pty) {
    *error = QStringLiteral("--mbap goes with --tcp");
    return std::nullopt;
  }
  if (o.mbap && (f.bad_crc_every > 0 || f.parity_every > 0)) {
    *error = QStringLiteral(
        "Modbus TCP has no CRC or parity: --bad-crc-every and --parity-every "
        "go without --mbap");
    return std::nullopt;
  }
  // The transaction id is a field of the MBAP header, so an RTU reply has nothing for this fault
  // to change.
  if (!o.mbap && f.wrong_transaction_every > 0) {
    *error = QStringLiteral("--wrong-transaction-every goes with --mbap");
    return std::nullopt;
  }
  if (!o.link_path.isEmpty() && !o.pty) {
    *error = QStringLiteral("--link goes with --pty");
    return std::nullopt;
  }
  return o;
}

}  // namespace pq::sim

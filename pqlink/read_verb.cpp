// pqlink read REGISTER KIND COUNT [--repeat N]: decoded values, one per
// line; with --repeat, one summary line of N back-to-back reads.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "pqlink/verb.h"

namespace pq {

namespace {

// Nine significant digits are enough to tell any two 32-bit floats apart. The other kinds are
// printed as whole numbers through the cast.
QString value_text(double value, ValueKind kind) {
  if (kind == ValueKind::Float32) return QString::number(value, 'g', 9);
  return QString::number(static_cast<qlonglong>(value));
}

}  // namespace

int verb_read(VerbCall& call) {
  RequestCycle& link = *call.link;
  const QStringList& args = call.args;
  QTextStream& out = call.out;
  QTextStream& err = call.err;
  if (args.size() != 3 && !(args.size() == 5 && args[3] == QLatin1String("--repeat")))
    throw UsageError(QStringLiteral("read REGISTER KIND COUNT [--repeat N]"));
  const int reg = parse_in_range(args[0], "REGISTER", 0, 65535);
  const auto kind = static_cast<ValueKind>(parse_in_range(args[1], "KIND", 1, 4));
  const int count = parse_in_range(args[2], "COUNT", 1, 255);
  // COUNT is in registers and a 32-bit value takes two: 6 gives three values, while 5 would end in
  // half of one.
  if ((kind == ValueKind::Int32 || kind == ValueKind::Float32) && count % 2 != 0)
    throw UsageError(QStringLiteral("COUNT must be even for 32-bit kinds"));
  if (args.size() == 3) {
    const ReadResult result = link.TX(reg, kind, count);
    if (!result.good()) {
      err << "pqlink: read failed: " << failure_text(link) << Qt::endl;
      return 1;
    }
    for (double v : result.values) out << value_text(v, kind) << '\n';
    out.flush();
    return 0;
  }
  const int repeat = parse_in_range(args[4], "--repeat", 1, 100000000);
  std::vector<double> round_trips;
  int good = 0, no_reply = 0, bad_reply = 0, exceptions = 0, not_sent = 0;
  QElapsedTimer clock;
  int requests = 0;  // fewer than --repeat when interrupted
  // The stop flag is looked at between requests, so a read under way is still counted and the
  // summary divides up exactly the requests made.
  for (; requests < repeat && !link.link().stop_requested(); ++requests) {
    clock.start();
    const ReadResult result = link.TX(reg, kind, count);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    switch (result.outcome) {
      case Outcome::Good:
        ++good;
        // Only good reads are timed; a failed one would put its waiting time among the round
        // trips.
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
  out << "requests " << requests << ", good " << good << ", no reply " << no_reply << ", bad reply "
      << bad_reply;
  if (exceptions > 0) out << ", exception " << exceptions;
  out << ", not sent " << not_sent;
  // Without a good read there is no front or back to take. The median is the upper middle one: of
  // 4 sorted times, index 2, the third smallest.
  if (!round_trips.empty())
    out << ", round trip ms min " << ms(round_trips.front()) << " median "
        << ms(round_trips[round_trips.size() / 2]) << " max " << ms(round_trips.back());
  out << Qt::endl;
  // Compared with the requests made, not with --repeat: a run interrupted after 40 good reads out
  // of 100 still exits 0.
  if (good == requests) return 0;
  err << "pqlink: " << (requests - good) << " of " << requests << " reads failed";
  // These describe the last request only, which may have been good although earlier ones failed.
  // An exception gets its code and name; otherwise the link's error text is added when there is
  // one.
  if (link.last_outcome() == Outcome::Exception)
    err << " (last: " << failure_text(link) << ")";
  else if (!link.last_error().isEmpty())
    err << " (last: " << link.last_error() << ")";
  err << Qt::endl;
  return 1;
}

}  // namespace pq

// pqlink write REGISTER KIND VALUE: one 32-bit value (KIND 1 int32, others
// float32), refused before sending when it does not fit.
#include <cmath>

#include "pqlink/verb.h"

namespace pq {

int verb_write(VerbCall& call) {
  RequestCycle& link = *call.link;
  const QStringList& args = call.args;
  QTextStream& err = call.err;
  if (args.size() != 3) throw UsageError(QStringLiteral("write REGISTER KIND VALUE"));
  const int reg = parse_in_range(args[0], "REGISTER", 0, 65535);
  const int kind = parse_in_range(args[1], "KIND", 1, 4);
  bool ok = false;
  const double value = args[2].toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw UsageError(QStringLiteral("VALUE is not a number: %1").arg(args[2]));
  // Kind 1 goes out as an int32, exactly; a value outside it would be written clipped.
  if (kind == 1 && (value < -2147483648.5 || value >= 2147483647.5))
    throw UsageError(QStringLiteral("VALUE does not fit an int32: %1").arg(args[2]));
  if (kind != 1 && std::abs(value) > 3.4028234663852886e38)
    throw UsageError(QStringLiteral("VALUE is not a number that fits a float32: %1").arg(args[2]));
  if (!link.TX_set(kind, reg >> 8, reg & 0xFF, value)) {
    err << "pqlink: write failed: " << failure_text(link) << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq

/*
 * Takes over the three stop signals and words which one arrived.
 */
#include "pqlink/interrupts.h"

namespace pq {

Interrupts::Interrupts() : signals_({SIGINT, SIGTERM, SIGHUP}) {}

QString Interrupts::text() const {
  return QStringLiteral("interrupted by %1").arg(QLatin1String(signal_name(signals_.signal())));
}

}  // namespace pq

#include "journal/journal.h"

namespace pq::journal {

QString run_state_text(const RunSummary& run) {
  if (run.live) return QStringLiteral("进行中");
  return run.clean ? QStringLiteral("是") : QStringLiteral("否");
}

}  // namespace pq::journal

/*
 * Words a run's state for display; live is tested first, so the clean flag counts only for a run
 * no longer recorded.
 */
#include <QCoreApplication>

#include "journal/journal.h"

namespace pq::journal {

QString run_state_text(const RunSummary& run) {
  if (run.live) return QCoreApplication::translate("pq::journal", "进行中");
  return run.clean ? QCoreApplication::translate("pq::journal", "是")
                   : QCoreApplication::translate("pq::journal", "否");
}

}  // namespace pq::journal

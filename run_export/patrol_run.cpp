// A patrol: its polls, drawn and judged in the journal window.
#include "live/patrol_journal.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

RunKind patrol_run_kind() {
  RunKind kind;
  kind.id = live::kPatrolRun;
  // Made at the table's first use, after the language is installed.
  kind.caption = QCoreApplication::translate("pq::run_export", "巡检");
  kind.unfinished_caption = kind.caption;
  kind.reported = true;
  kind.kept = [](const RunSummary& run) { return run.polls; };
  kind.rows = [](Journal&, const RunSummary& run) { return run_export_rows(run); };
  kind.write = export_polls;
  return kind;
}

}  // namespace pq::run_export

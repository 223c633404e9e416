// A record download: its blocks are the records window's to show; exported
// as a run of polls (it has none: the headings).
#include "records/download_journal.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

RunKind records_run_kind() {
  RunKind kind;
  kind.id = records::kRecordsRun;
  // Made at the table's first use, after the language is installed.
  kind.caption = QCoreApplication::translate("pq::run_export", "数据记录");
  kind.unfinished_caption = QCoreApplication::translate("pq::run_export", "召测数据记录");
  kind.kept = [](const RunSummary& run) { return run.records; };
  kind.rows = [](Journal&, const RunSummary& run) { return run_export_rows(run); };
  kind.write = export_polls;
  return kind;
}

}  // namespace pq::run_export

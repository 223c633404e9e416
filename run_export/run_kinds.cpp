/*
 * Builds the table of run kinds on the first call and answers lookups from it by a linear search
 * on the stored id. The table is const and lives until the program ends, so the pointers run_kind
 * returns stay valid and may be kept. Its order is also the order of noticed_run_kinds.
 */
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

// Each defined in the kind's own file.
RunKind patrol_run_kind();
RunKind records_run_kind();
RunKind harmonics_run_kind();
RunKind params_run_kind();

const std::vector<RunKind>& run_kinds() {
  static const std::vector<RunKind> kinds{
      patrol_run_kind(),
      records_run_kind(),
      harmonics_run_kind(),
      params_run_kind(),
  };
  return kinds;
}

decltype(RunKind::write) written_whole(WholeWriter write) {
  return [write](Journal& journal, const RunSummary& run, const QString& path, FileType type,
                 QString* error, const ExportProgress& progress, const WriteStop& stop) {
    // Progress is told only after a successful write, as 1 of 1; a failed or stopped export
    // returns false without reporting any.
    if (!write(journal, run, path, type, error, stop)) return false;
    if (progress) progress(1, 1);
    return true;
  };
}

const RunKind* run_kind(const QString& id) {
  for (const RunKind& kind : run_kinds())
    if (kind.id == id) return &kind;
  return nullptr;
}

QString run_kind_caption(const QString& id) {
  const RunKind* kind = run_kind(id);
  return kind ? kind->caption : id;
}

qint64 run_kept(const RunSummary& run) {
  const RunKind* kind = run_kind(run.kind);
  return kind ? kind->kept(run) : run.captures;
}

QStringList noticed_run_kinds() {
  QStringList ids;
  for (const RunKind& kind : run_kinds())
    if (!kind.unfinished_caption.isEmpty()) ids << kind.id;
  return ids;
}

}  // namespace pq::run_export

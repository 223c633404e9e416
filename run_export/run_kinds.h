// Every kind of run the journal keeps, with what the programs say and do of
// it: the journal window's kind and count columns, the notice of a run that
// did not end, pqlink's listing and the export all read this table. A new
// kind is a file of its own (its exporter and its row) and a line in
// run_kinds.cpp.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "journal/journal.h"
#include "platform/workbook_io.h"
#include "platform/write_stop.h"

namespace pq::run_export {

using ExportProgress = std::function<void(qint64 done, qint64 total)>;

struct RunKind {
  QString id;       // as stored
  QString caption;  // the journal window's kind column
  // How the notice of a run left unfinished names it; empty: such a run is
  // not told of (a single capture is whole or not kept at all).
  QString unfinished_caption;
  // Its polls are drawn and judged (the journal window's report).
  bool reported = false;
  // What the run kept, counted as a user counts it.
  std::function<qint64(const journal::RunSummary&)> kept;
  // Rows its export writes, headings included; 0 when it has nothing to export.
  std::function<qint64(journal::Journal&, const journal::RunSummary&)> rows;
  std::function<bool(journal::Journal&, const journal::RunSummary&, const QString& path, FileType,
                     QString* error, const ExportProgress&, const WriteStop&)>
      write;
};

// The writer of a kind whose export is short (a capture or a few): written
// whole by `write`, its progress told once, at the end.
using WholeWriter = bool (*)(journal::Journal&, const journal::RunSummary&, const QString& path,
                             FileType, QString* error, const WriteStop&);
decltype(RunKind::write) written_whole(WholeWriter write);

const std::vector<RunKind>& run_kinds();
// Null for a kind this program does not know (a newer program's).
const RunKind* run_kind(const QString& id);
// The caption of `id`, the id itself for a kind not known.
QString run_kind_caption(const QString& id);
// What `run` kept, as its kind counts it (its captures for a kind not known).
qint64 run_kept(const journal::RunSummary& run);
// The kinds whose runs left unfinished are told of.
QStringList noticed_run_kinds();

}  // namespace pq::run_export

// pqlink harmonics [--export FILE] [--limits STANDARD[:LEVEL]]: the harmonics
// window's acquisition run headless. --export writes its table as the window
// exports it (.XLS, .xlsx or .csv by the file's extension); --limits judges the
// voltage harmonics and THDu against a standard's limits and prints the table
// (order, measured %, limit %, margin, verdict) on stdout. Messages go to
// stderr; the retry question of a failed waveform block is answered Cancel (no
// one is there to retry). On a terminal, stderr shows the progress. The file
// is written only when the acquisition completed, so a snapshot file on disk
// is always whole.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"
#include "pqlink/journal_verb.h"

namespace pq {

// Exit 0 when the table was written and nothing is over its limit, 3 when a
// value is over its limit, 1 when the acquisition or the write failed; bad
// arguments (an unknown standard or level among them) throw a UsageError
// before anything is sent. `show_progress`: stderr is a terminal. A completed
// acquisition is kept whole in the chosen journal as a harmonics run, as the
// window keeps it.
// The --limits names the completion offers. The one list of them in pqlink,
// to be taken from the standards registry of quality/ once it has one.
QStringList harmonics_limit_choices();

int verb_harmonics(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                   bool show_progress, const JournalChoice& journal = {});

// The verb's line of pqlink's usage, its examples of --limits from the
// standards' registry.
QString harmonics_usage();

}  // namespace pq

// pqlink harmonics --export FILE: the harmonics window's acquisition run
// headless, its table written as the window exports it (.XLS, .xlsx or .csv
// by the file's extension). Messages go to stderr; the retry question of a
// failed waveform block is answered Cancel (no one is there to retry). On a
// terminal, stderr shows the progress. The file is written only when the
// acquisition completed, so a snapshot file on disk is always whole.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"

namespace pq {

// Exit 0 when the table was written, 1 when the acquisition or the write
// failed; bad arguments throw a UsageError before anything is sent. `show_progress`: stderr is
// a terminal.
int verb_harmonics(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                   bool show_progress);

}  // namespace pq

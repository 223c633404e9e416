// pqlink params read FILE | write FILE [--keep-going] | diff FILE: the
// parameter window's read and write sequences over the whole table (hidden
// rows too), kept in a small text file of "register kind value" lines, so one
// known-good configuration can be copied to many instruments.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"
#include "pqlink/verb.h"

namespace pq {

// A file is checked in full (a usage error names the bad line) before
// anything is sent. `progress`: progress texts on `err` (a terminal). Each
// read (read, diff) is kept whole in the chosen journal as a params run;
// writes are not.
int verb_params(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                bool progress = false, const JournalChoice& journal = {});

}  // namespace pq

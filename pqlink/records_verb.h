// pqlink records --export FILE [--retries N] [--resume]: the records window's download
// run headless. Every record goes into the same record list the window
// exports (started from the record list template data.vts), written as .XLS, .xlsx
// or .csv. On a terminal a progress line is kept on stderr. A download stopped
// (pqlink interrupted) writes the records read so far.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"
#include "pqlink/journal_verb.h"
#include "pqlink/verb.h"

namespace pq {

// Arguments are checked in full (a usage error is thrown) before anything is
// sent. `progress` keeps a progress line on `err`. `template_path` empty: the
// installed or beside-the-program data.vts (record_template_path()).
// Every block is appended to the journal of `journal` as it comes; --resume
// takes up the newest download that did not get all its records.
int verb_records(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                 bool progress, const QString& template_path = {},
                 const JournalChoice& journal = {});

}  // namespace pq

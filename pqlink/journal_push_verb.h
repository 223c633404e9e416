// `journal push --influx URL --db NAME (--run RUN | --all) [--follow] ...`:
// the journal's polls pushed to a time-series database that takes InfluxDB
// line protocol (pq::feed), resumable exactly once through the runs' marks.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "pqlink/journal_verb.h"

namespace pq {

// The arguments after "push" are checked before the journal is opened.
int verb_journal_push(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                      QTextStream& err, bool terminal);

}  // namespace pq

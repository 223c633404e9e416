// `journal events RUN --nominal V [--standard SET] [--supply single|three]
// [--export FILE]`: the slow events of a patrol run kept in the journal.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "pqlink/journal_verb.h"

namespace pq {

int verb_journal_events(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                        QTextStream& err);

}  // namespace pq

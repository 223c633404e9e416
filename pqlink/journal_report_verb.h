// `journal report RUN --nominal V --standard SET [--pdf FILE] [--export FILE]`:
// the power-quality statistics of a patrol run kept in the journal; SET is a
// report standard set of the registry (gb, en).
#pragma once

#include <QStringList>
#include <QTextStream>

#include "pqlink/journal_verb.h"
#include "quality/poll_statistics_options.h"

namespace pq {

// The arguments after "report" are checked before the journal is opened:
// a UsageError (exit 2) for anything wrong with them.
int verb_journal_report(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                        QTextStream& err);

// --nominal V, --standard SET or --supply single|three into `options`; a
// UsageError for a value it does not take. Other options are left alone.
void parse_judgement_option(const QString& opt, const QString& value,
                            quality::PollStatisticsOptions& options);
QStringList supply_choices();

// Whether these program arguments ask for a PDF (pqlink then starts a GUI
// application for the PDF's fonts, offscreen when there is no display).
bool wants_pdf_report(const QStringList& arguments);

}  // namespace pq

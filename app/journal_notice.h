// What the measurement journal has to tell at start: a journal file set
// aside, and the newest patrol or record download that did not end cleanly
// (told once, with how many values were kept, and opened in the journal
// window when the user agrees). A journal that cannot write is told once per
// outage while the program runs.
#pragma once

#include <QString>
#include <functional>

#include "journal/journal.h"

class QWidget;

namespace pq::app {

class Session;

// The question about the unfinished run.
QString unfinished_run_question(const journal::RunSummary& run);

// Opens the notices over `parent` (message boxes that do not block);
// `open_run` shows a run in the journal window.
void start_journal_notices(Session& session, QWidget* parent,
                           std::function<void(qint64 run)> open_run);

}  // namespace pq::app

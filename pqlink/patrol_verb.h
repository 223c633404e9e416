// pqlink patrol --count N [--delay S] --export FILE: N live polls logged into
// the same log table the main window exports, written as .XLS, .xlsx or .csv.
// Every poll is written: .xlsx and .csv row by row as the polls come (no row
// limit, memory flat), .XLS refused before anything is sent when the polls
// would not fit its 65536 rows. Every poll, a failed one as a gap, is also
// appended to the measurement journal as it comes. A patrol stopped (pqlink
// interrupted) ends its run cleanly and writes every poll so far.
// Polls keep the main window's rhythm: one every delay x 1000 + 1 ms from the
// start, the first one interval after the page check, ticks that fall due
// while a poll runs skipped.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTextStream>
#include <functional>

#include "link/request_cycle.h"
#include "pqlink/journal_verb.h"
#include "pqlink/verb.h"

namespace pq {

// Where the patrol takes its time from; the system clock unless a test sets it.
struct PatrolClock {
  std::function<qint64()> elapsed_ms;       // monotonic milliseconds
  std::function<void(qint64 ms)> sleep_ms;  // waits that long
  std::function<QDateTime()> now;           // the time logged with a poll
};
PatrolClock system_patrol_clock();

// Arguments are checked in full (a usage error is thrown) before anything is sent.
// `terminal`: a progress line is kept on `err`.
int verb_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                const PatrolClock& clock = system_patrol_clock(), const JournalChoice& journal = {},
                bool terminal = false);

}  // namespace pq

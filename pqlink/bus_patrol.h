// pqlink patrol --addresses 1,2,5 --count N [--delay S] --export FILE: the
// patrol of several instruments on one line (bus/bus_patrol.h), N ticks, a
// journal run per address (one group), every good poll in one table with the
// address in its first column (.XLS, .xlsx, .csv), the counts per address on
// stdout and, with --stats, the link's counters per address on stderr.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "bus/bus_patrol.h"
#include "link/request_cycle.h"
#include "pqlink/journal_verb.h"

namespace pq {

// Whether a patrol's arguments name several addresses.
bool names_addresses(const QStringList& args);

int verb_bus_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                    const bus::BusClock& clock, const JournalChoice& journal, bool terminal,
                    bool stats);

}  // namespace pq

// pqlink scan [--addresses A-B] [--bauds LIST] [--first] [--margin MS]: the
// instrument search of the search window (--margin: the probe timer's margin
// over the wire time, 50 ms; more for a slow adapter). One line on stdout per instrument found
// ("address 7, 19200 baud: 仪表型号:..."), progress on stderr when it is a
// terminal. Exit 0 when an instrument answered, 1 when none did.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"

namespace pq {

int verb_scan(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
              bool show_progress);

}  // namespace pq

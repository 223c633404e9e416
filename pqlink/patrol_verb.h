// pqlink patrol --count N [--delay S] --export FILE: N live polls logged into
// the same log table the main window exports, written as .XLS, .xlsx or .csv.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "link/request_cycle.h"

namespace pq {

struct PatrolUsageError {
  QString message;
};

int verb_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace pq

// pqlink (--serial DEVICE [--baud B] | --tcp HOST:PORT [--framing rtu|mbap]) [--address A]
//        [--timeout MS] [--trace] VERB ...
// Exit 0 on success, 1 on a failed request (one line on stderr says why),
// 2 on bad arguments, 128 + the signal when interrupted (pqlink/interrupts.h).
#pragma once

#include <QStringList>
#include <QTextStream>
#include <vector>

namespace pq {

// One of the program's own options (before the verb), as the completion
// offers it and the manual page describes it.
struct ProgramOption {
  const char* name;
  const char* value = nullptr;  // what follows it ("DEVICE"); null for a flag
  QStringList choices = {};     // the values the completion offers
};

// Every option pqlink takes before the verb (--help aside), in the order of
// the usage text; an option not here is refused.
const std::vector<ProgramOption>& program_options();

int run_pqlink(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace pq

// pqlink (--serial DEVICE [--baud B] | --tcp HOST:PORT) [--address A]
//        [--timeout MS] [--trace] VERB ...
// Exit 0 on success, 1 on a failed request (one line on stderr says why),
// 2 on bad arguments, 128 + the signal when interrupted (pqlink/interrupts.h).
#pragma once

#include <QStringList>
#include <QTextStream>

namespace pq {

int run_pqlink(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace pq

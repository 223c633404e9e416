// What every pqlink verb shares: the call it receives, the one usage error
// (exit 2, nothing sent), the argument readers, the failure texts and the
// export-type check. The verbs themselves are rows of the table in
// pqlink/verbs.cpp.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>
#include <vector>

#include "link/link_types.h"
#include "link/request_cycle.h"
#include "pqlink/journal_verb.h"

namespace pq {

class Interrupts;

// Bad arguments: pqlink prints the message and the usage and exits 2. Thrown
// before anything is sent.
struct UsageError {
  QString message;
};

struct VerbCall {
  RequestCycle* link;  // null for a verb that needs no instrument
  QStringList args;    // after the verb's name
  QTextStream& out;
  QTextStream& err;
  bool terminal = false;  // stderr is a terminal: progress is drawn there
  JournalChoice journal;  // where patrols, downloads, acquisitions and reads are journaled
  const Interrupts* interrupts = nullptr;  // pqlink's signals; they set the link's stop flag
  bool stats = false;                      // --stats: a verb may add counters of its own
};

// One of a verb's options, as the completion offers it and the manual page
// describes it.
struct VerbOption {
  const char* name;             // "--export"
  QStringList choices = {};     // the values it takes, when they are a short list
  const char* after = nullptr;  // offered only after this action ("journal report")
};

// One row of the verb table: everything pqlink knows of a verb.
struct Verb {
  const char* name;
  // The verb's line of the usage text, without the program's options.
  QString usage;
  // --serial or --tcp required; a verb without runs with no link and no
  // signal handling of its own.
  bool needs_link = true;
  // The words that may follow the name ("params read | write | diff").
  QStringList actions = {};
  std::vector<VerbOption> options = {};
  int (*run)(VerbCall& call) = nullptr;
  // The reply timer without --timeout; 0: the request cycle's own.
  int reply_timeout_ms = 0;
};

// Every verb, in the order of the usage text.
const std::vector<Verb>& verb_table();
// The verb of that name; null when there is none.
const Verb* find_verb(const QString& name);

// Whole numbers, decimal or 0x hexadecimal; a UsageError naming `what` otherwise.
std::int64_t parse_integer(const QString& text, const char* what);
int parse_in_range(const QString& text, const char* what, std::int64_t low, std::int64_t high);

// The file an --export writes: .XLS, .xlsx or .csv by its extension (any
// letter case); a UsageError of `verb` for any other.
QString checked_export_path(const char* verb, const QString& path);
bool exportable(const QString& path);

// Why a request failed: "no reply", "bad reply (...)", "exception 2: illegal
// data address", with the platform's reason when it never went out.
QString failure_text(Outcome outcome, int exception_code, const QString& error);
QString failure_text(const RequestCycle& link);

}  // namespace pq

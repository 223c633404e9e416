// The verb table: a verb is one file (pqlink/<name>_verb.cpp) and one row
// here. The row is all pqlink knows of it: the usage line, whether it needs
// the instrument, its actions and options (and their values) for the
// completion and the manual page, which a test holds to this table, and what
// runs it.
#include "pqlink/bus_patrol.h"
#include "pqlink/harmonics_verb.h"
#include "pqlink/interrupts.h"
#include "pqlink/journal_report_verb.h"
#include "pqlink/journal_verb.h"
#include "pqlink/params_verb.h"
#include "pqlink/patrol_verb.h"
#include "pqlink/records_verb.h"
#include "pqlink/scan_verb.h"
#include "pqlink/verb.h"
#include "quality/standards.h"
#include "records/data_call.h"

namespace pq {

// These four take the whole VerbCall, so their names stand in the table as they are, while the
// other rows need a lambda to unpack the call. The declarations must keep matching the
// definitions: a changed parameter here still compiles as an overload and fails only at link time.
int verb_read(VerbCall& call);
int verb_write(VerbCall& call);
int verb_lock(VerbCall& call);
int verb_poll(VerbCall& call);

// The table is built on the first call and kept until the program ends, so references and pointers
// to its rows stay valid. Building it inside the function also lets rows take text and choices
// from other modules, as harmonics_usage() and supply_choices() do, without depending on the order
// in which static objects are set up.
const std::vector<Verb>& verb_table() {
  // Designated initializers must follow the order of the fields in Verb, and a field left out
  // keeps its default. An option entry is its name, its values and the one action it belongs to,
  // so an option shared by two actions needs two entries, as --nominal has for report and events.
  // The run functions get the raw arguments and never look at these lists, so a new option must be
  // added both here and in the verb's own code.
  static const std::vector<Verb> table = {
      {.name = "read",
       .usage = "read REGISTER KIND COUNT [--repeat N]   KIND 1 bytes, 2 int16, 3 int32, 4 float32",
       .options = {{"--repeat"}},
       .run = verb_read},
      {.name = "write",
       .usage = "write REGISTER KIND VALUE               KIND 1 int32, anything else float32",
       .run = verb_write},
      {.name = "lock",
       .usage = "lock PAGEWORD                           e.g. 0, 1, 0x80000000, 0x40000000",
       .run = verb_lock},
      {.name = "poll",
       .usage =
           "poll                                    page-0 lock and check, then the live values",
       .run = verb_poll},
      {.name = "patrol",
       .usage =
           "patrol [--addresses LIST] --count N [--delay S] [--harmonics-every MIN] --export FILE\n"
           "                                        N polls logged to .XLS, .xlsx or .csv; the harmonic "
           "tables\n"
           "                                        every MIN minutes kept in the journal; with "
           "--addresses\n"
           "                                        1,2,5 or 1-10: N ticks over every address, a journal "
           "run\n"
           "                                        each, one table with the address first",
       .options = {{"--addresses"}, {"--count"}, {"--delay"}, {"--harmonics-every"}, {"--export"}},
       .run =
           [](VerbCall& c) {
             // With several addresses the patrol runs as ticks over the whole bus, with one
             // instrument as plain polls; the two have separate clocks and functions, and c.stats
             // goes to the bus patrol only.
             if (names_addresses(c.args)) {
               bus::BusClock clock = bus::BusClock::system();
               return verb_bus_patrol(*c.link, c.args, c.out, c.err, clock, c.journal, c.terminal,
                                      c.stats);
             }
             // This clock is a copy for this call, so replacing its sleep_ms changes no other
             // patrol. The lambda holds the bare interrupts pointer, which must therefore outlive
             // the patrol; when it is null, the clock keeps the sleep it came with.
             PatrolClock clock = system_patrol_clock();
             // A signal ends the wait for the next poll (at --delay 60, a minute).
             if (c.interrupts) clock.sleep_ms = [i = c.interrupts](qint64 ms) { i->sleep_ms(ms); };
             return verb_patrol(*c.link, c.args, c.out, c.err, clock, c.journal, c.terminal);
           }},
      {.name = "harmonics",
       .usage = harmonics_usage(),
       .options = {{"--export"}, {"--limits", harmonics_limit_choices()}},
       .run =
           [](VerbCall& c) {
             // Dereferencing c.link needs a link that is set. The journal row, the only one with
             // needs_link false, is also the only one whose lambda leaves c.link alone; keep the
             // two in step when adding a verb.
             return verb_harmonics(*c.link, c.args, c.out, c.err, c.terminal, c.journal);
           }},
      {.name = "params",
       .usage = "params read FILE | write FILE [--keep-going] | diff FILE   the parameter table",
       .actions = {"read", "write", "diff"},
       .options = {{"--keep-going", {}, "write"}},
       .run =
           [](VerbCall& c) {
             return verb_params(*c.link, c.args, c.out, c.err, c.terminal, c.journal);
           }},
      {.name = "records",
       .usage = "records --export FILE [--retries N] [--resume]   every logged record, as the "
                "records window exports; --resume goes on from the last download that stopped",
       .options = {{"--export"}, {"--retries"}, {"--resume"}},
       .run =
           [](VerbCall& c) {
             // The {} passes a default-constructed argument, needed because the journal comes
             // after it. The reply timeout below is read from a default DownloadOptions, so a
             // change of that default reaches this verb without an edit here.
             return verb_records(*c.link, c.args, c.out, c.err, c.terminal, {}, c.journal);
           },
       // As in the records window.
       .reply_timeout_ms = records::DownloadOptions().cycle.reply_timeout_ms},
      {.name = "journal",
       .usage = "journal list | export RUN FILE | check | report RUN | events RUN | push --influx "
                "URL --db NAME   the measurement journal",
       .needs_link = false,
       .actions = {"list", "export", "check", "report", "events", "push"},
       .options = {{"--nominal", {}, "report"},
                   {"--standard", quality::standard_ids(quality::Judgement::kReportSet), "report"},
                   {"--supply", supply_choices(), "report"},
                   {"--weekly", {}, "report"},
                   {"--pdf", {}, "report"},
                   {"--export", {}, "report"},
                   {"--intervals", {}, "report"},
                   {"--nominal", {}, "events"},
                   {"--standard", quality::standard_ids(quality::Judgement::kReportSet), "events"},
                   {"--supply", supply_choices(), "events"},
                   {"--export", {}, "events"},
                   {"--influx", {}, "push"},
                   {"--db", {}, "push"},
                   {"--run", {}, "push"},
                   {"--all", {}, "push"},
                   {"--follow", {}, "push"},
                   {"--tag", {}, "push"},
                   {"--user", {}, "push"},
                   {"--password-file", {}, "push"},
                   {"--token-file", {}, "push"},
                   {"--ca", {}, "push"},
                   {"--batch", {}, "push"}},
       .run =
           [](VerbCall& c) { return verb_journal(c.args, c.journal, c.out, c.err, c.terminal); }},
      {.name = "scan",
       .usage =
           "scan [--addresses A-B] [--bauds LIST] [--first] [--margin MS]   find the instrument",
       .options = {{"--addresses"}, {"--bauds"}, {"--first"}, {"--margin"}},
       .run = [](VerbCall& c) { return verb_scan(*c.link, c.args, c.out, c.err, c.terminal); }},
  };
  return table;
}

// Matches the whole name and its case: "Read" or "rea" finds nothing. The result is null for an
// unknown name, which the caller must check, and otherwise points into the static table, so it
// must not be deleted.
const Verb* find_verb(const QString& name) {
  // The loop variable must stay a reference: with a copy, the returned address would point to an
  // object that is gone.
  for (const Verb& verb : verb_table())
    if (name == QLatin1String(verb.name)) return &verb;
  return nullptr;
}

}  // namespace pq

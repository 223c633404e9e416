// The verb table: a new verb is one file (pqlink/<name>_verb.cpp, its run
// taking a VerbCall) and one line here.
#include "pqlink/harmonics_verb.h"
#include "pqlink/interrupts.h"
#include "pqlink/params_verb.h"
#include "pqlink/patrol_verb.h"
#include "pqlink/records_verb.h"
#include "pqlink/scan_verb.h"
#include "pqlink/verb.h"

namespace pq {

int verb_read(VerbCall& call);
int verb_write(VerbCall& call);
int verb_lock(VerbCall& call);
int verb_poll(VerbCall& call);

const std::vector<Verb>& verb_table() {
  static const std::vector<Verb> table = {
      {"read", "read REGISTER KIND COUNT [--repeat N]   KIND 1 bytes, 2 int16, 3 int32, 4 float32",
       verb_read},
      {"write", "write REGISTER KIND VALUE               KIND 1 int32, anything else float32",
       verb_write},
      {"lock", "lock PAGEWORD                           e.g. 0, 1, 0x80000000, 0x40000000",
       verb_lock},
      {"poll",
       "poll                                    page-0 lock and check, then the live values",
       verb_poll},
      {"patrol",
       "patrol --count N [--delay S] --export FILE   N polls logged to .XLS, .xlsx or .csv",
       [](VerbCall& c) {
         PatrolClock clock = system_patrol_clock();
         // A signal ends the wait for the next poll (at --delay 60, a minute).
         if (c.interrupts) clock.sleep_ms = [i = c.interrupts](qint64 ms) { i->sleep_ms(ms); };
         return verb_patrol(c.link, c.args, c.out, c.err, clock, c.journal, c.terminal);
       }},
      {"harmonics", harmonics_usage(),
       [](VerbCall& c) {
         return verb_harmonics(c.link, c.args, c.out, c.err, c.terminal, c.journal);
       }},
      {"params", "params read FILE | write FILE [--keep-going] | diff FILE   the parameter table",
       [](VerbCall& c) {
         return verb_params(c.link, c.args, c.out, c.err, c.terminal, c.journal);
       }},
      {"records",
       "records --export FILE [--retries N] [--resume]   every logged record, as the records "
       "window exports; --resume goes on from the last download that stopped",
       [](VerbCall& c) {
         return verb_records(c.link, c.args, c.out, c.err, c.terminal, {}, c.journal);
       }},
      {"journal", "journal list | export RUN FILE | check | report RUN   the measurement journal",
       [](VerbCall& c) { return verb_journal(c.args, c.journal, c.out, c.err, c.terminal); }},
      {"scan",
       "scan [--addresses A-B] [--bauds LIST] [--first] [--margin MS]   find the instrument",
       [](VerbCall& c) { return verb_scan(c.link, c.args, c.out, c.err, c.terminal); }},
  };
  return table;
}

}  // namespace pq

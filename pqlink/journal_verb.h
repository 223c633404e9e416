// pqlink's side of the measurement journal: which journal the program
// options chose (--journal FILE, --no-journal, else the default one), the
// run a verb records there, and the verb `journal list | export RUN FILE |
// check`, which needs no instrument.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

#include "journal/journal.h"
#include "journal/run_keeper.h"

namespace pq {

struct JournalChoice {
  QString path;  // empty: no journal
  QString line;  // the serial device or host:port
  int baud = 0;  // 0 over the network
  int address = 1;
};

// Opens the chosen journal; null (and a line on `err` saying why) when there
// is none or it cannot be had: the verb then runs without one.
std::unique_ptr<journal::Journal> open_verb_journal(const JournalChoice& choice, QTextStream& err);
// The journal opened read-only for a verb that only reads it; its trouble
// on `err`, null then.
std::unique_ptr<journal::Journal> open_verb_journal_to_read(const JournalChoice& choice,
                                                            QTextStream& err);
journal::RunStart verb_run_start(const JournalChoice& choice, const QString& kind,
                                 const QDateTime& now);

// A verb's runs, kept in the chosen journal (opened as open_verb_journal
// does; without one the verb keeps nothing and goes on).
class VerbKeeper : public journal::RunKeeper {
 public:
  VerbKeeper(const JournalChoice& choice, QTextStream& err, std::function<QDateTime()> now = {});

 private:
  std::unique_ptr<journal::Journal> journal_;
};

int verb_journal(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                 QTextStream& err, bool terminal);

}  // namespace pq

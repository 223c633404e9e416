// What a journal file is: its tables, the steps that bring an older file up
// to them, and the look that tells whether a file can be used as it is.
#pragma once

#include <sqlite3.h>

#include <QString>

namespace pq::journal {

// Why a file cannot be used as it is; empty when it can.
enum class Verdict { Usable, NotADatabase, Damaged, Newer, Unopenable };

// A result that says the file itself is damaged (not the disk or the folder).
bool damage(int code);
Verdict verdict_of(int code);
// The verdict in the program's words (a file of `version`).
QString verdict_text(Verdict v, int version);

// A file of this program that is not empty yet holds no runs table (or a
// foreign database) is not a journal; nor is one of a negative version, nor
// one of a version of ours without the tables and columns of the journal.
// *code: the look at its schema failed so (a damaged file is no foreign one).
bool foreign(sqlite3* db, int version, int* code = nullptr);

// What a look at a file found.
struct Settled {
  Verdict verdict = Verdict::Usable;
  int version = 0;
  QString detail;  // why, for a file that cannot be opened or written
};

// The tables added within the current version (CREATE TABLE IF NOT EXISTS),
// run by a writer before it first writes to them.
extern const char* const kAdditions;

// Brings an open file to this program's schema, or says why it cannot be
// used. The version is read, and the schema created or migrated, inside one
// write transaction: of programs opening the same file at once, the first
// creates it and the others find it made, never half made.
Settled settle(sqlite3* db);

}  // namespace pq::journal

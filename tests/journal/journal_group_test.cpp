// Runs begun together carry one group; a journal of the format before groups
// is brought up to it on opening, keeping its runs, and still reads as it is.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "journal/journal.h"

namespace pq::test {
namespace {

// Runs the text over its own connection, apart from the Journal class. sqlite3_exec stops at the
// first statement that fails, so true means all of them ran. The connection is closed on either
// outcome.
bool sql(const QString& path, const char* text) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  const bool ok = sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The start and address are fixed, so a test can recognise the run when it reads it back; the
// upgrade test looks for address 3.
journal::RunStart patrol_start() {
  journal::RunStart s;
  s.kind = QStringLiteral("patrol");
  s.start = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
  s.address = 3;
  return s;
}

TEST(JournalGroup, RunsBegunTogetherShareTheirGroupAndOthersHaveNone) {
  QTemporaryDir dir;
  QString note, error;
  auto j = journal::Journal::open(dir.filePath("j.sqlite"), &note, &error);
  ASSERT_TRUE(j) << error.toStdString();
  const qint64 a = j->begin_run(patrol_start(), QStringLiteral("g-1"));
  const qint64 b = j->begin_run(patrol_start(), QStringLiteral("g-1"));
  // Begun without a group argument, so its group must read back empty.
  const qint64 alone = j->begin_run(patrol_start());
  for (const qint64 run : {a, b, alone}) j->end_run(run, true, QDateTime::currentDateTime());
  const auto runs = j->runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].group, "g-1");
  EXPECT_EQ(runs[1].group, "g-1");
  EXPECT_TRUE(runs[2].group.isEmpty());
}

TEST(JournalGroup, AJournalOfTheFormatBeforeGroupsIsBroughtUpKeepingItsRuns) {
  QTemporaryDir dir;
  const QString path = dir.filePath("j.sqlite");
  {
    // The block closes this journal before the file is altered underneath it.
    QString note, error;
    auto j = journal::Journal::open(path, &note, &error);
    ASSERT_TRUE(j) << error.toStdString();
    j->end_run(j->begin_run(patrol_start()), true, QDateTime::currentDateTime());
  }
  // The file as the program before groups left it.
  ASSERT_TRUE(sql(path, "ALTER TABLE runs DROP COLUMN run_group; PRAGMA user_version=2;"));
  {
    // Reading has to come before the writable open below, which upgrades the file; afterwards
    // there would be no old format left to read.
    QString error;
    auto reader = journal::Journal::open_read(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    const auto runs = reader->runs();
    ASSERT_EQ(runs.size(), 1u) << "read as it is, without groups";
    EXPECT_TRUE(runs[0].group.isEmpty());
  }
  QString note, error;
  auto j = journal::Journal::open(path, &note, &error);
  ASSERT_TRUE(j) << error.toStdString();
  // The upgrade is silent: it leaves no note for the user.
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
  // A grouped run can be written only if the dropped column is back.
  j->end_run(j->begin_run(patrol_start(), QStringLiteral("g-2")), true,
             QDateTime::currentDateTime());
  const auto runs = j->runs();
  ASSERT_EQ(runs.size(), 2u);
  // The old run kept its own data, and its missing group reads as empty.
  EXPECT_EQ(runs[0].address, 3);
  EXPECT_TRUE(runs[0].group.isEmpty());
  EXPECT_EQ(runs[1].group, "g-2");
}

}  // namespace
}  // namespace pq::test

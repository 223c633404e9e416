// A run's marks: kept by key, read back after reopening, gone with the run;
// added to a file of the current version without raising it, and only when
// a first mark is kept (opening changes nothing), so a file an older program
// made (no marks table) is read as having none and the older program keeps
// using a file this one wrote marks to.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "journal/journal.h"

namespace pq::test {
namespace {

qint64 sql_int(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

void sql_exec(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

qint64 one_run(journal::Journal& j) {
  journal::RunStart s;
  s.kind = QStringLiteral("patrol");
  s.start = QDateTime::currentDateTimeUtc();
  const qint64 id = j.begin_run(s);
  j.append_poll(id, s.start, std::vector<double>(journal::kPollValues, 1.0));
  j.end_run(id, true, s.start.addSecs(1));
  return id;
}

TEST(JournalMarks, AreKeptByRunAndKeyAndGoWithTheRun) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  qint64 a = 0, b = 0;
  {
    auto j = journal::Journal::open(path, nullptr, nullptr);
    ASSERT_TRUE(j);
    a = one_run(*j);
    b = one_run(*j);
    EXPECT_FALSE(j->mark(a, QStringLiteral("x")));
    EXPECT_TRUE(j->set_mark(a, QStringLiteral("x"), 10));
    EXPECT_TRUE(j->set_mark(a, QStringLiteral("x"), 20));
    EXPECT_TRUE(j->set_mark(a, QStringLiteral("y"), -5));
    EXPECT_TRUE(j->set_mark(b, QStringLiteral("x"), 30));
  }
  {
    auto reader = journal::Journal::open_read(path, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->mark(a, QStringLiteral("x")), 20);
    EXPECT_EQ(reader->mark(a, QStringLiteral("y")), -5);
    EXPECT_EQ(reader->mark(b, QStringLiteral("x")), 30);
    EXPECT_FALSE(reader->set_mark(a, QStringLiteral("x"), 99));
    EXPECT_EQ(reader->mark(a, QStringLiteral("x")), 20);
  }
  auto j = journal::Journal::open(path, nullptr, nullptr);
  ASSERT_TRUE(j->delete_run(a));
  EXPECT_FALSE(j->mark(a, QStringLiteral("x")));
  EXPECT_EQ(j->mark(b, QStringLiteral("x")), 30);
}

TEST(JournalMarks, AFileWithoutThemIsReadAsHavingNoneAndKeepsItsVersion) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  qint64 run = 0;
  {
    auto j = journal::Journal::open(path, nullptr, nullptr);
    run = one_run(*j);
  }
  // Opened and written by this program, yet without marks: as an older
  // program of the same version made it.
  EXPECT_EQ(sql_int(path, "SELECT count(*) FROM sqlite_schema WHERE name='run_marks'"), 0);
  {
    auto reader = journal::Journal::open_read(path, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->mark(run, QStringLiteral("x")));
    EXPECT_EQ(reader->runs().size(), 1u);
  }
  auto j = journal::Journal::open(path, nullptr, nullptr);
  ASSERT_TRUE(j);
  EXPECT_TRUE(j->set_mark(run, QStringLiteral("x"), 7));
  EXPECT_EQ(j->mark(run, QStringLiteral("x")), 7);
  EXPECT_EQ(sql_int(path, "PRAGMA user_version"), journal::kSchemaVersion);
  EXPECT_EQ(sql_int(path, "SELECT count(*) FROM run_marks"), 1);
}

TEST(JournalMarks, AFirstFormatFileIsBroughtUpWithThem) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  {
    auto j = journal::Journal::open(path, nullptr, nullptr);
    one_run(*j);
  }
  sql_exec(path, "PRAGMA user_version=1");
  auto j = journal::Journal::open(path, nullptr, nullptr);
  ASSERT_TRUE(j);
  EXPECT_EQ(sql_int(path, "PRAGMA user_version"), journal::kSchemaVersion);
  EXPECT_TRUE(j->set_mark(j->runs().front().id, QStringLiteral("k"), 1));
}

}  // namespace
}  // namespace pq::test

// The journal on its own: what a run keeps and gives back, a file that
// cannot be used set aside, writes that fail and resume, and a run written
// out as a table read back by an independent reader.
#include "journal/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>

#include "journal/write_budget_vfs.h"
#include "live/patrol_journal.h"
#include "records/download_journal.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"
#include "support/xls_read_back.h"

namespace pq::test {
namespace {

using journal::Journal;

std::vector<double> block(double base) {
  std::vector<double> v(journal::kPollValues);
  for (int i = 0; i < journal::kPollValues; ++i) v[static_cast<std::size_t>(i)] = base + i * 0.5;
  return v;
}

const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);

std::unique_ptr<Journal> open_journal(const QString& path, QString* note = nullptr,
                                      const journal::OpenOptions& options = {}) {
  QString n, error;
  auto j = Journal::open(path, &n, &error, options);
  EXPECT_TRUE(j) << error.toStdString();
  if (note) *note = n;
  return j;
}

qint64 begin_patrol(Journal& j) {
  journal::RunStart s;
  s.kind = live::kPatrolRun;
  s.start = kStart;
  s.address = 7;
  s.line = QStringLiteral("/dev/ttyUSB0");
  s.baud = 9600;
  s.identity = QStringLiteral("PA-100 #42");
  s.program_version = QStringLiteral("0.1");
  return j.begin_run(s);
}

TEST(Journal, KeepsEveryPollAndGapOfARunWithItsFacts) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  qint64 id = 0;
  {
    auto j = open_journal(path);
    id = begin_patrol(*j);
    ASSERT_GT(id, 0);
    for (int i = 0; i < 10; ++i) {
      const QDateTime t = kStart.addSecs(i);
      EXPECT_TRUE(i == 4 ? j->append_gap(id, t) : j->append_poll(id, t, block(i)));
    }
    j->end_run(id, true, kStart.addSecs(10));
  }
  auto j = open_journal(path);
  const auto runs = j->runs();
  ASSERT_EQ(runs.size(), 1u);
  const journal::RunSummary& r = runs[0];
  EXPECT_EQ(r.kind, live::kPatrolRun);
  EXPECT_EQ(r.start_ms, kStart.toMSecsSinceEpoch());
  EXPECT_EQ(r.utc_offset_s, 8 * 3600);
  EXPECT_EQ(r.start_local().toString(Qt::ISODate), QStringLiteral("2026-03-01T08:00:00+08:00"));
  EXPECT_EQ(r.end_ms, kStart.addSecs(10).toMSecsSinceEpoch());
  EXPECT_TRUE(r.clean);
  EXPECT_EQ(r.address, 7);
  EXPECT_EQ(r.line, QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(r.baud, 9600);
  EXPECT_EQ(r.identity, QStringLiteral("PA-100 #42"));
  EXPECT_EQ(r.polls, 9);
  EXPECT_EQ(r.gaps, 1);
  EXPECT_EQ(r.first_ms, kStart.toMSecsSinceEpoch());
  EXPECT_EQ(r.last_ms, kStart.addSecs(9).toMSecsSinceEpoch());
  EXPECT_FALSE(j->last_unclean_run({live::kPatrolRun}));

  // Streamed by time range: from second 3 up to (not including) second 6.
  std::vector<journal::PollRow> rows;
  j->read_polls(id, kStart.addSecs(3).toMSecsSinceEpoch(), kStart.addSecs(6).toMSecsSinceEpoch(),
                [&](const journal::PollRow& row) {
                  rows.push_back(row);
                  return true;
                });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].gap);
  EXPECT_TRUE(rows[1].gap);
  EXPECT_EQ(rows[2].t_ms, kStart.addSecs(5).toMSecsSinceEpoch());
  // All 27 values, as the instrument's float32.
  for (int i = 0; i < journal::kPollValues; ++i)
    EXPECT_EQ(rows[2].values[i], static_cast<float>(5 + i * 0.5)) << i;
  EXPECT_EQ(j->check(), QStringLiteral("ok"));
  // Pulled one at a time: the same polls.
  {
    auto cursor = j->poll_cursor(id, kStart.addSecs(3).toMSecsSinceEpoch(),
                                 kStart.addSecs(6).toMSecsSinceEpoch());
    journal::PollRow row;
    for (const journal::PollRow& expected : rows) {
      ASSERT_TRUE(cursor.next(row));
      EXPECT_EQ(row.t_ms, expected.t_ms);
      EXPECT_EQ(row.gap, expected.gap);
      EXPECT_TRUE(
          std::equal(std::begin(row.values), std::end(row.values), std::begin(expected.values)));
    }
    EXPECT_FALSE(cursor.next(row));
  }

  EXPECT_TRUE(j->delete_run(id));
  EXPECT_TRUE(j->runs().empty());
  int left = 0;
  j->read_polls(id, 0, std::numeric_limits<qint64>::max(), [&](const journal::PollRow&) {
    ++left;
    return true;
  });
  EXPECT_EQ(left, 0);
}

TEST(Journal, ARunThatNeverEndedIsCountedAndFoundAsUnclean) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  {
    auto j = open_journal(path);
    const qint64 done = begin_patrol(*j);
    j->append_poll(done, kStart, block(1));
    j->end_run(done, true, kStart);
    const qint64 crashed = begin_patrol(*j);
    for (int i = 0; i < 5; ++i) j->append_poll(crashed, kStart.addSecs(i), block(i));
    j->append_gap(crashed, kStart.addSecs(5));
    const qint64 download = j->begin_run({records::kRecordsRun, kStart, 1, {}, 0, {}, {}});
    j->append_block(download, 1, 30, QByteArray(30 * 64, 'x'));
    j->end_run(download, true, kStart);
    // No end_run: the process dies here.
  }
  auto j = open_journal(path);
  const auto last = j->last_unclean_run({live::kPatrolRun, records::kRecordsRun});
  EXPECT_FALSE(last) << "the newest run ended cleanly";
  const auto patrol = j->last_unclean_run({live::kPatrolRun});
  ASSERT_TRUE(patrol);
  EXPECT_FALSE(patrol->end_ms);
  EXPECT_EQ(patrol->polls, 5);
  EXPECT_EQ(patrol->gaps, 1);
  EXPECT_EQ(run_export::run_kept(*patrol), 5) << "a user counts polls, not values";
}

TEST(Journal, DecimatesAValueToMinAndMaxPerColumn) {
  QTemporaryDir dir;
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")));
  const qint64 id = begin_patrol(*j);
  // 40 polls over 40 s, value 1 = i; 4 columns of 10 s each; second 25 fails.
  for (int i = 0; i < 40; ++i) {
    std::vector<double> v(27, 0.0);
    v[1] = i;
    if (i == 25)
      j->append_gap(id, kStart.addSecs(i));
    else
      j->append_poll(id, kStart.addSecs(i), v);
  }
  const qint64 from = kStart.toMSecsSinceEpoch();
  const auto bands = j->decimate(id, 1, from, from + 40000, 4);
  ASSERT_EQ(bands.size(), 4u);
  const float expected[4][2] = {{0, 9}, {10, 19}, {20, 29}, {30, 39}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(bands[c].min, expected[c][0]) << c;
    EXPECT_EQ(bands[c].max, expected[c][1]) << c;
  }
  // The failed poll breaks the curve in its column.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(bands[c].breaks, c == 2) << c;
  // A column without polls is empty (min above max); shorter than a minute,
  // it is no break: polls may just be further apart than the columns.
  const auto wide = j->decimate(id, 1, from, from + 80000, 8);
  EXPECT_GT(wide[7].min, wide[7].max);
  EXPECT_FALSE(wide[7].breaks);
}

// Polls further apart than the trend's columns are joined by a line across
// the empty columns between them, except where the curve breaks.
TEST(Journal, JoinsSparsePollsAcrossEmptyColumnsExceptWhereTheCurveBreaks) {
  using Band = journal::Journal::Band;
  const Band poll{1, 1}, empty{INFINITY, -INFINITY}, failed{INFINITY, -INFINITY, true},
      poll_and_failed{1, 2, true};
  using Joins = std::vector<std::pair<int, int>>;
  const struct {
    const char* name;
    std::vector<Band> bands;
    Joins joins;
  } cases[] = {
      {"sparse polls", {poll, empty, empty, poll, empty, poll}, {{0, 3}, {3, 5}}},
      {"neighbours need no join", {poll, poll, empty, poll}, {{1, 3}}},
      {"a failed poll between", {poll, empty, failed, empty, poll, empty, poll}, {{4, 6}}},
      {"a failed poll in a column with polls",
       {poll, empty, poll_and_failed, empty, poll},
       Joins{}},
      {"empty at the ends", {empty, poll, empty, poll, empty}, {{1, 3}}},
      {"nothing", {empty, empty}, Joins{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(journal::joins_across_empty_columns(c.bands), c.joins) << c.name;

  // Columns of a minute or more do not know their failed polls: one without
  // a good poll breaks the curve. Two hours, a poll every 10 s, none for the
  // 30 minutes from minute 40: 12 columns of 10 minutes.
  QTemporaryDir dir;
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")));
  const qint64 id = begin_patrol(*j);
  const qint64 t0 = kStart.toMSecsSinceEpoch();
  for (int i = 0; i < 720; ++i) {
    if (i >= 240 && i < 420) continue;
    std::vector<double> v(27, 0.0);
    v[0] = i;
    j->append_poll(id, QDateTime::fromMSecsSinceEpoch(t0 + i * 10000LL), v);
  }
  const auto bands = j->decimate(id, 0, t0, t0 + 7200000, 12);
  for (int c = 0; c < 12; ++c) {
    const bool paused = c >= 4 && c < 7;
    EXPECT_EQ(bands[c].min > bands[c].max, paused) << c;
    EXPECT_EQ(bands[c].breaks, paused) << c;
  }
  EXPECT_TRUE(journal::joins_across_empty_columns(bands).empty());
}

// Columns of a minute or more come from each minute's least and greatest
// values: the same bands as from the polls themselves, also for a run still
// going (its last minute not yet kept) and for a span that starts and ends
// inside a minute.
TEST(Journal, DrawsLongSpansFromEachMinutesExtremesAsFromThePolls) {
  QTemporaryDir dir;
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")));
  const qint64 id = begin_patrol(*j);
  // Three hours, a poll every 7 s; value 2 a saw tooth with a spike.
  const qint64 t0 = kStart.toMSecsSinceEpoch();
  for (int i = 0; i < 3 * 3600 / 7; ++i) {
    std::vector<double> v(27, 0.0);
    v[2] = (i % 50) + (i == 777 ? 1000 : 0);
    j->append_poll(id, QDateTime::fromMSecsSinceEpoch(t0 + i * 7000LL), v);
  }
  const auto brute = [&](qint64 from, qint64 to, int columns) {
    std::vector<journal::Journal::Band> bands(columns, {INFINITY, -INFINITY});
    j->read_polls(id, from, to, [&](const journal::PollRow& r) {
      const int c = std::clamp(static_cast<int>(static_cast<double>(r.t_ms - from) /
                                                static_cast<double>(to - from) * columns),
                               0, columns - 1);
      bands[c].min = std::min(bands[c].min, r.values[2]);
      bands[c].max = std::max(bands[c].max, r.values[2]);
      return true;
    });
    return bands;
  };
  const std::pair<qint64, qint64> spans[] = {
      {t0, t0 + 3 * 3600000LL},
      {t0 + 12345, t0 + 3 * 3600000LL - 54321},
      {t0 + 3600000LL + 30000, t0 + 2 * 3600000LL + 15000},
  };
  for (const auto& [from, to] : spans) {
    for (const int columns : {7, 60}) {
      SCOPED_TRACE(std::to_string(from - t0) + ".." + std::to_string(to - t0) + " / " +
                   std::to_string(columns));
      const auto expected = brute(from, to, columns);
      const auto bands = j->decimate(id, 2, from, to, columns);
      ASSERT_EQ(bands.size(), expected.size());
      for (int c = 0; c < columns; ++c) {
        EXPECT_EQ(bands[c].min, expected[c].min) << c;
        EXPECT_EQ(bands[c].max, expected[c].max) << c;
      }
    }
  }
}

// Files that are not a journal of this program: set aside, a fresh one
// started, nothing of the old one overwritten.
TEST(Journal, SetsAsideAFileItCannotUseAndStartsAfresh) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* said;
  };
  const auto write_bytes = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const Case cases[] = {
      {"not a database", [&](const QString& path) { write_bytes(path, QByteArray(8192, 'z')); },
       "不是测量日志文件"},
      {"a foreign database",
       [](const QString& path) {
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "不是测量日志文件"},
      {"a newer schema",
       [](const QString& path) {
         open_journal(path).reset();
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "由更新版本的程序写入（格式99）"},
      {"a negative schema number (no schema step leads from it)",
       [](const QString& path) {
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "PRAGMA user_version=-1", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "不是测量日志文件"},
      {"the journal's schema number on other tables",
       [](const QString& path) {
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "CREATE TABLE polls(run, t); PRAGMA user_version=1", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       },
       "不是测量日志文件"},
      {"an empty journal whose schema page is damaged",
       [](const QString& path) {
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "CREATE TABLE t(x); DROP TABLE t; VACUUM", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(100);  // the kind of page 1's tree: none there is
         f.write("\xff", 1);
       },
       "文件已损坏"},
      {"damaged after a crash",
       [&](const QString& path) {
         {
           auto j = open_journal(path);
           const qint64 id = begin_patrol(*j);  // never ended
           for (int i = 0; i < 2000; ++i) j->append_poll(id, kStart.addMSecs(i), block(i));
         }
         // Checkpointed into the main file by the close; then pages in the
         // middle are overwritten.
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_GT(f.size(), 20 * 4096);
         f.seek(8 * 4096);
         f.write(QByteArray(6 * 4096, '\x5a'));
       },
       "文件已损坏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const QString aside = path + QStringLiteral(".damaged");
    // An older set-aside file gives way to the newer one.
    write_bytes(aside, "older");
    c.make(path);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    QString note;
    auto j = open_journal(path, &note);
    ASSERT_TRUE(j);
    EXPECT_TRUE(note.contains(QString::fromUtf8(c.said))) << note.toStdString();
    EXPECT_TRUE(note.contains(aside)) << note.toStdString();
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    // The fresh journal works.
    EXPECT_TRUE(j->runs().empty());
    EXPECT_GT(begin_patrol(*j), 0);
    EXPECT_EQ(j->check(), QStringLiteral("ok"));
  }
}

void sql(const QString& path, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A journal handed over from elsewhere may hold what this program never
// writes: counts that cannot be are counted again from the rows, and polls
// at the very ends of time are passed over.
TEST(Journal, ReadsWhatItNeverWritesWithoutTrustingIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  const auto patrol = [&](Journal& j, qint64 first_ms, qint64 last_ms) {
    const qint64 id = begin_patrol(j);
    j.append_poll(id, QDateTime::fromMSecsSinceEpoch(first_ms), block(1));
    j.append_gap(id, kStart);
    j.append_poll(id, QDateTime::fromMSecsSinceEpoch(last_ms), block(2));
    j.end_run(id, true, kStart);
  };
  {
    auto j = open_journal(path);
    for (int i = 0; i < 3; ++i)
      patrol(*j, kStart.toMSecsSinceEpoch() - 1, kStart.toMSecsSinceEpoch() + 1);
    const qint64 download = j->begin_run({records::kRecordsRun, kStart, 1, {}, 0, {}, {}});
    j->append_block(download, 1, 30, QByteArray(64, 'x'));
    j->append_block(download, 31, 30, QByteArray(64, 'y'));
    j->end_run(download, true, kStart);
  }
  constexpr qint64 kMin = std::numeric_limits<qint64>::min(),
                   kMax = std::numeric_limits<qint64>::max();
  sql(path,
      "UPDATE runs SET polls=9223372036854775807, gaps=1 WHERE id=1;"
      "UPDATE runs SET polls=-1, gaps=0 WHERE id=2;"
      "UPDATE polls SET t=-9223372036854775807 WHERE run=3 AND t<1772323200000;"
      "UPDATE polls SET t=9223372036854775806 WHERE run=3 AND t>1772323200000;"
      "UPDATE record_blocks SET count=-2147483648 WHERE first_record=31;");
  auto j = open_journal(path);
  const std::vector<journal::RunSummary> runs = j->runs();
  ASSERT_EQ(runs.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].polls, 2);
    EXPECT_EQ(runs[i].gaps, 1);
    EXPECT_EQ(run_export::run_export_rows(runs[i]), 4);
  }
  EXPECT_EQ(runs[3].records, 30) << "a negative count adds no records";
  EXPECT_EQ(run_export::run_kept(runs[3]), 30);

  // Polls beyond some 8900 years of 1970 are passed over by every reader.
  const journal::RunSummary& far = runs[2];
  EXPECT_EQ(far.first_ms, kStart.toMSecsSinceEpoch());
  EXPECT_EQ(far.last_ms, kStart.toMSecsSinceEpoch());
  const auto bands = j->decimate(far.id, 0, kMin, kMax, 5);
  ASSERT_EQ(bands.size(), 5u);
  EXPECT_GT(bands[0].min, bands[0].max);
  EXPECT_GT(bands[4].min, bands[4].max);
  int read = 0;
  EXPECT_TRUE(j->read_polls(far.id, kMin, kMax, [&](const journal::PollRow& row) {
    EXPECT_TRUE(row.gap);
    return ++read;
  }));
  EXPECT_EQ(read, 1);
  const QString csv = dir.filePath(QStringLiteral("far.csv"));
  QString error;
  ASSERT_TRUE(run_export::export_run(*j, far, csv, FileType::Csv, &error)) << error.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count("\r\n"), 2);
}

TEST(Journal, BringsAnEmptyFileToTheCurrentSchema) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  QFile(path).open(QIODevice::WriteOnly);  // zero bytes: a database without anything
  QString note;
  auto j = open_journal(path, &note);
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
  j.reset();
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), journal::kSchemaVersion);
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A disk that fills up in the middle of a patrol: the appends fail, the
// failure is told once, the polls wait in memory and reach the file once
// writes succeed again.
TEST(Journal, WritesThatFailAreToldOnceAndResumeWithNothingLost) {
  QTemporaryDir dir;
  journal::OpenOptions options;
  options.vfs = write_budget_vfs();
  set_write_budget(-1);
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")), nullptr, options);
  int failing = 0, resumed = 0;
  QString why;
  j->on_writes_failing = [&](const QString& w) {
    ++failing;
    why = w;
  };
  j->on_writes_resumed = [&] { ++resumed; };
  const qint64 id = begin_patrol(*j);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(j->append_poll(id, kStart.addSecs(i), block(i)));

  set_write_budget(100);  // the disk is full
  for (int i = 20; i < 60; ++i) EXPECT_FALSE(j->append_poll(id, kStart.addSecs(i), block(i)));
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(why, QStringLiteral("磁盘已满"));
  EXPECT_TRUE(j->writes_failing());
  EXPECT_EQ(j->pending_rows(), 40u);

  set_write_budget(-1);  // space again
  EXPECT_TRUE(j->append_poll(id, kStart.addSecs(60), block(60)));
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(j->pending_rows(), 0u);
  j->end_run(id, true, kStart.addSecs(61));

  std::vector<qint64> times;
  j->read_polls(id, 0, std::numeric_limits<qint64>::max(), [&](const journal::PollRow& r) {
    times.push_back((r.t_ms - kStart.toMSecsSinceEpoch()) / 1000);
    return true;
  });
  ASSERT_EQ(times.size(), 61u);
  for (int i = 0; i <= 60; ++i) EXPECT_EQ(times[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(j->check(), QStringLiteral("ok"));
}

// A patrol started while the disk is full: the run waits in memory with its
// polls and its end, and is written, whole and in order, when space returns;
// the next run gets the next id.
TEST(Journal, ARunBegunWhileWritesFailIsWrittenWhenTheyResume) {
  QTemporaryDir dir;
  journal::OpenOptions options;
  options.vfs = write_budget_vfs();
  set_write_budget(-1);
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")), nullptr, options);
  const qint64 before = begin_patrol(*j);
  j->end_run(before, true, kStart);

  set_write_budget(100);  // the disk is full when the patrol starts
  const qint64 provisional = begin_patrol(*j);
  ASSERT_NE(provisional, 0) << "a run is kept even when it cannot be written yet";
  EXPECT_TRUE(j->writes_failing());
  for (int i = 0; i < 10; ++i)
    EXPECT_FALSE(j->append_poll(provisional, kStart.addSecs(i), block(i)));
  j->append_gap(provisional, kStart.addSecs(10));
  EXPECT_EQ(j->runs().size(), 1u);

  set_write_budget(-1);  // space again: the next append writes everything
  EXPECT_TRUE(j->append_poll(provisional, kStart.addSecs(11), block(11)));
  EXPECT_FALSE(j->writes_failing());
  j->end_run(provisional, true, kStart.addSecs(12));
  const std::vector<journal::RunSummary> runs = j->runs();
  ASSERT_EQ(runs.size(), 2u);
  const journal::RunSummary& run = runs[1];
  EXPECT_GT(run.id, before);
  EXPECT_EQ(run.polls, 11);
  EXPECT_EQ(run.gaps, 1);
  EXPECT_TRUE(run.clean);
  EXPECT_FALSE(run.live);
  EXPECT_EQ(run.line, QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(run.baud, 9600);
  EXPECT_EQ(run.identity, QStringLiteral("PA-100 #42"));
  EXPECT_EQ(run.start_ms, kStart.toMSecsSinceEpoch());
  EXPECT_EQ(run.utc_offset_s, 8 * 3600);
  std::vector<int> seconds;
  j->read_polls(run.id, 0, std::numeric_limits<qint64>::max(), [&](const journal::PollRow& r) {
    seconds.push_back(static_cast<int>((r.t_ms - kStart.toMSecsSinceEpoch()) / 1000));
    return true;
  });
  EXPECT_EQ(seconds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Its minutes for long trends were kept under the run's written id too.
  const auto bands = j->decimate(run.id, 0, kStart.toMSecsSinceEpoch() - 3600000,
                                 kStart.toMSecsSinceEpoch() + 3600000, 2);
  EXPECT_EQ(bands[1].min, 0.0f);
  EXPECT_EQ(bands[1].max, 11.0f);
  const qint64 next = begin_patrol(*j);
  EXPECT_GT(next, run.id);
}

// A run written out, read back by openpyxl and by Python's csv reader.
QJsonArray read_back(const QString& path) {
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, json, csv\n"
                "p = sys.argv[1]\n"
                "if p.endswith('.csv'):\n"
                "  rows = list(csv.reader(open(p, encoding='utf-8-sig', newline='')))\n"
                "else:\n"
                "  import openpyxl\n"
                "  ws = openpyxl.load_workbook(p, read_only=True).active\n"
                "  rows = [[c for c in r] for r in ws.iter_rows(values_only=True)]\n"
                "print(json.dumps(rows, default=str))",
                path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

TEST(RunExport, WritesEveryPollWithAllValuesAndRefusesXlsPastItsRows) {
  QTemporaryDir dir;
  auto j = open_journal(dir.filePath(QStringLiteral("j.sqlite")));
  const qint64 id = begin_patrol(*j);
  for (int i = 0; i < 5; ++i) {
    std::vector<double> v = block(i);
    v[0] = 229.996;
    if (i == 2)
      j->append_gap(id, kStart.addSecs(i));
    else
      j->append_poll(id, kStart.addSecs(i), v);
  }
  j->end_run(id, true, kStart.addSecs(5));
  const journal::RunSummary run = *j->run(id);

  for (const char* name : {"run.csv", "run.xlsx"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(QString::fromLatin1(name));
    QString error;
    ASSERT_TRUE(run_export::export_run(*j, run, path, file_type_for_path(path), &error))
        << error.toStdString();
    const QJsonArray rows = read_back(path);
    ASSERT_EQ(rows.size(), 6);
    const QJsonArray head = rows[0].toArray();
    EXPECT_EQ(head[0].toString(), QStringLiteral("时间"));
    EXPECT_EQ(head[1].toString(), QStringLiteral("电压(V)"));
    EXPECT_EQ(head[27].toString(), QStringLiteral("值26"));
    const QJsonArray first = rows[1].toArray();
    EXPECT_EQ(first[0].toString(), QStringLiteral("2026-03-01 08:00:00.000"));
    ASSERT_EQ(first.size(), 28);
    const auto number = [](const QJsonValue& v) {
      return v.isString() ? v.toString().toDouble() : v.toDouble();
    };
    EXPECT_EQ(number(first[1]), 229.996);
    EXPECT_EQ(number(first[27]), 13.0);
    EXPECT_EQ(rows[3].toArray()[1].toString(), run_export::kGapText);
    EXPECT_EQ(rows[5].toArray()[0].toString(), QStringLiteral("2026-03-01 08:00:04.000"));
  }
  {
    const QString path = dir.filePath(QStringLiteral("run.XLS"));
    QString error;
    ASSERT_TRUE(run_export::export_run(*j, run, path, FileType::Excel97, &error));
    const QJsonArray sheets = read_back_with_xlrd(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("rows")].toArray().size(), 6);
  }
  // A run one row too long for .XLS is refused before anything is written.
  journal::RunSummary longer = run;
  longer.polls = 65535;
  longer.gaps = 1;
  const QString xls = dir.filePath(QStringLiteral("long.XLS"));
  QString error;
  EXPECT_FALSE(run_export::export_run(*j, longer, xls, FileType::Excel97, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("共65537行"))) << error.toStdString();
  EXPECT_FALSE(QFile::exists(xls));
}

// A journal damaged in the middle of a run's polls (it ended cleanly, so it
// is opened without a look through): the export stops, says so naming the
// journal, and the file already there stays as it was.
TEST(RunExport, AJournalThatCannotBeReadToTheEndLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("j.sqlite"));
  {
    auto j = open_journal(path);
    const qint64 id = begin_patrol(*j);
    for (int i = 0; i < 2000; ++i) j->append_poll(id, kStart.addMSecs(i), block(i));
    j->end_run(id, true, kStart.addSecs(2));
  }
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 20 * 4096);
    f.seek(8 * 4096);
    f.write(QByteArray(6 * 4096, '\x5a'));
  }
  QString note;
  auto j = open_journal(path, &note);
  ASSERT_TRUE(note.isEmpty()) << note.toStdString();
  const std::vector<journal::RunSummary> runs = j->runs();
  ASSERT_EQ(runs.size(), 1u);
  for (const char* name : {"run.csv", "run.xlsx", "run.XLS"}) {
    SCOPED_TRACE(name);
    const QString out = dir.filePath(QString::fromLatin1(name));
    {
      QFile old(out);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("older");
    }
    QString error;
    EXPECT_FALSE(run_export::export_run(*j, runs[0], out, file_type_for_path(out), &error));
    EXPECT_TRUE(error.contains(path) && error.contains(QStringLiteral("已损坏")))
        << error.toStdString();
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older"));
  }
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  left.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("j.sqlite")); });
  EXPECT_EQ(left, (QStringList{QStringLiteral("run.XLS"), QStringLiteral("run.csv"),
                               QStringLiteral("run.xlsx")}))
      << "no temporary file left";
}

}  // namespace
}  // namespace pq::test

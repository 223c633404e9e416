// One journal shared by programs: opened by many at once (a new file, an
// older one), a run live while its program runs and unfinished once it is
// killed, a damaged file left alone while another program has it open,
// readers that change nothing, and a journal of the first format brought to
// the current one with everything it kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "journal/run_locks.h"
#include "live/patrol_journal.h"
#include "params/params_capture.h"
#include "records/download_journal.h"

namespace pq::test {
namespace {

using journal::Journal;

QString bin(const char* name) { return qEnvironmentVariable("PQ_BIN_DIR") + "/" + name; }

// Tests copy this file before opening it: Journal::open brings a journal up to the current format
// in place, and the fixture has to stay at version 1 for later runs.
QString fixture_v1() {
  return qEnvironmentVariable("PQ_SOURCE_DIR") + "/tests/journal/fixtures/journal_v1.sqlite";
}

// Reads the first column of the first row over a connection of its own, so it sees what is
// committed to the file, not what a Journal object holds in memory. Gives -1 when the file can't
// be opened, the SQL fails or no row comes back, which no expected count equals.
qint64 sql_int(const QString& path, const QByteArray& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  qint64 value = -1;
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int64(st, 0);
  // Finalize before close, since sqlite3_close refuses a connection that still has a statement.
  // Both accept null, so the failure paths end here too.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

// A file that can't be opened gives an empty array, which never equals the 32 bytes of a real
// digest. A file that has vanished therefore fails the comparison with its earlier digest.
QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Programs started together on one journal, each let go at the same moment.
struct Openers {
  std::vector<std::unique_ptr<QProcess>> programs;

  // Has to return void because ASSERT_TRUE is used inside. A failed assertion leaves only this
  // function, and the caller carries on.
  void start(const QString& path, int n, bool hold = false) {
    for (int i = 0; i < n; ++i) {
      auto p = std::make_unique<QProcess>();
      p->start(bin("journal_opener"), hold ? QStringList{path, "--hold"} : QStringList{path});
      ASSERT_TRUE(p->waitForStarted(10000));
      programs.push_back(std::move(p));
    }
    // The word goes out in a second loop, once all the programs are running. Sent in the first
    // loop, it would let the first program finish with the file before the last had started, and
    // the opens would not overlap.
    for (auto& p : programs) p->write("go\n");
  }
  // Every program ended with 0 and nothing on stderr: (failures, what they said).
  std::pair<int, QString> finish() {
    int failed = 0;
    QString said;
    for (auto& p : programs) {
      p->closeWriteChannel();
      // The order matters: the exit code means something only after the program has finished and
      // ended normally. The wait is up to 60 seconds for each program, and stderr is collected
      // just for those that failed.
      if (!p->waitForFinished(60000) || p->exitStatus() != QProcess::NormalExit ||
          p->exitCode() != 0) {
        ++failed;
        said += QString::fromUtf8(p->readAllStandardError());
      }
    }
    // Destroying a QProcess kills a program that is still running, so one that timed out does not
    // linger into the next try.
    programs.clear();
    return {failed, said};
  }
};

TEST(SharedJournal, ProgramsOpeningOneFileAtOnceAllWorkAndNoneSetsItAside) {
  struct Case {
    const char* name;
    int programs;
    int tries;
    bool from_v1;  // the file is of the first format (migrated by whoever comes first)
  };
  // Small groups get more tries because each is cheap to start: 15 x 2 + 5 x 3 + 3 x 10 + 3 x 10
  // makes 105 program starts in all.
  const Case cases[] = {
      {"two programs, a new file", 2, 15, false},
      {"three programs, a new file", 3, 5, false},
      {"ten programs, a new file", 10, 3, false},
      {"ten programs, a file of the first format", 10, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int failures = 0;
    for (int t = 0; t < c.tries; ++t) {
      // A new directory for each try, so that creating or migrating the file is raced for again
      // each time. In a reused one, later tries would find a finished journal.
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
      qint64 runs_before = 0;
      if (c.from_v1) {
        ASSERT_TRUE(QFile::copy(fixture_v1(), path));
        // QFile::copy takes the permissions over as well, so a copy from a read-only source tree
        // could not be written without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        runs_before = sql_int(path, "SELECT count(*) FROM runs");
      }
      Openers openers;
      openers.start(path, c.programs);
      const auto [failed, said] = openers.finish();
      failures += failed;
      EXPECT_EQ(failed, 0) << said.toStdString();
      EXPECT_FALSE(QFileInfo::exists(path + ".damaged"));
      EXPECT_EQ(sql_int(path, "PRAGMA user_version"), journal::kSchemaVersion);
      // Each program adds one run to those already there. A file replaced or set aside during the
      // race would lose runs and fall short of this sum.
      EXPECT_EQ(sql_int(path, "SELECT count(*) FROM runs"), runs_before + c.programs);
      // The program_version condition leaves out the runs that came with the fixture. What remains
      // must be one separate run per program, with its three polls counted and a clean end, so no
      // two programs shared an id.
      EXPECT_EQ(sql_int(path,
                        "SELECT count(DISTINCT id) FROM runs WHERE program_version="
                        "'journal_opener' AND polls=3 AND clean=1"),
                c.programs);
    }
    std::cout << "[ figures  ] " << c.name << ": " << c.tries << " tries, " << failures
              << " failures\n";
  }
}

TEST(SharedJournal, ARunIsLiveWhileItsProgramRunsAndUnfinishedOnceItIsKilled) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  Openers recorder;
  recorder.start(path, 1, true);
  QProcess& program = *recorder.programs.front();
  ASSERT_TRUE(program.waitForReadyRead(30000));
  const QByteArray said = program.readLine().trimmed();
  ASSERT_TRUE(said.startsWith("run ")) << said.toStdString();
  // The held program reports its run as a line such as "run 12"; mid(4) skips "run " and leaves
  // "12".
  const qint64 id = said.mid(4).toLongLong();

  QString note, error;
  auto here = Journal::open(path, &note, &error);
  ASSERT_TRUE(here) << error.toStdString();
  EXPECT_TRUE(note.isEmpty());
  auto reader = Journal::open_read(path, &error);
  ASSERT_TRUE(reader) << error.toStdString();
  // The journal open for writing and the read-only one must judge the run alike.
  for (Journal* j : {here.get(), reader.get()}) {
    const auto run = j->run(id);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->live);
    EXPECT_FALSE(run->unfinished());
    EXPECT_EQ(journal::run_state_text(*run), QStringLiteral("进行中"));
    EXPECT_FALSE(j->last_unclean_run({live::kPatrolRun})) << "a live run is no crash";
  }
  // Another program may neither delete nor reopen a run that is still being written. The three
  // polls counted afterwards show that the refusals left it whole.
  EXPECT_FALSE(here->delete_run(id));
  EXPECT_FALSE(here->reopen_run(id));
  EXPECT_EQ(here->run(id)->polls, 3);

  // pqlink's list says so too.
  QProcess list;
  list.start(bin("pqlink"), {"--journal", path, "journal", "list"});
  ASSERT_TRUE(list.waitForFinished(30000));
  EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
  const QString listed = QString::fromUtf8(list.readAllStandardOutput());
  EXPECT_TRUE(listed.contains(QStringLiteral("进行中"))) << listed.toStdString();

  // kill -9: the system lets its lock go, and the run is unfinished.
  ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
  // Waiting until the process is gone also means its lock is gone, so the checks below do not race
  // with the kill.
  ASSERT_TRUE(program.waitForFinished(30000));
  // This destroys the QProcess that the reference program names, so program must not be used after
  // this line.
  recorder.programs.clear();
  // These are the same two objects opened before the kill. Their answers have to change, so
  // whether a run is live can't be something remembered from when the journal was opened.
  for (Journal* j : {here.get(), reader.get()}) {
    const auto run = j->run(id);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->live);
    EXPECT_TRUE(run->unfinished());
    EXPECT_EQ(journal::run_state_text(*run), QStringLiteral("否"));
    const auto unclean = j->last_unclean_run({live::kPatrolRun});
    ASSERT_TRUE(unclean);
    EXPECT_EQ(unclean->id, id);
  }
  // The next program to open the journal looks the file through once for
  // it; the one after does not need to.
  here.reset();
  EXPECT_EQ(sql_int(path, "SELECT checked FROM runs WHERE id=" + QByteArray::number(id)), 0);
  // The Journal made here is a temporary, closed again by the end of the statement. The mark read
  // on the next line is therefore the work of a single open and close.
  ASSERT_TRUE(Journal::open(path, &note, &error));
  EXPECT_EQ(sql_int(path, "SELECT checked FROM runs WHERE id=" + QByteArray::number(id)), 1);
  here = Journal::open(path, &note, &error);
  ASSERT_TRUE(here);
  // The same call was refused while the run was live.
  EXPECT_TRUE(here->delete_run(id));
}

TEST(SharedJournal, ADamagedFileIsSetAsideOnlyWhenNoOtherProgramHasItOpen) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An SQLite file begins with a fixed header text, so a file of nothing but 'z' is no database
    // at all.
    f.write(QByteArray(8192, 'z'));
  }
  const QByteArray before = digest(path);
  // Another program holds it open (its share of the side file).
  auto other = journal::RunLocks::open(path, true);
  ASSERT_TRUE(other);
  QString note, error;
  // With the file in use, open gives null and puts the reason in error, and the bytes stay where
  // they are.
  EXPECT_FALSE(Journal::open(path, &note, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("正被其他程序使用"))) << error.toStdString();
  EXPECT_EQ(digest(path), before);
  EXPECT_FALSE(QFileInfo::exists(path + ".damaged"));
  // A reader never moves anything either.
  EXPECT_FALSE(Journal::open_read(path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("不是测量日志文件"))) << error.toStdString();
  EXPECT_EQ(digest(path), before);

  // Letting go of this share is the one thing that changes between the refused open above and the
  // one that succeeds below.
  other.reset();  // that program is gone
  auto j = Journal::open(path, &note, &error);
  ASSERT_TRUE(j) << error.toStdString();
  // The open succeeded with a fresh journal, so the reason arrives in note and not in error. The
  // old bytes are found unchanged under the ".damaged" name.
  EXPECT_TRUE(note.contains(QStringLiteral("不是测量日志文件"))) << note.toStdString();
  EXPECT_EQ(digest(path + ".damaged"), before);
}

TEST(SharedJournal, ReadersChangeNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  // A file of the first format makes the test sharper: a reader that migrated it would change both
  // the digest and user_version.
  ASSERT_TRUE(QFile::copy(fixture_v1(), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray before = digest(path);
  QString error;
  {
    // The reader lives in its own block so that it is closed before the digest is taken, and
    // anything written on closing would show too.
    auto reader = Journal::open_read(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_TRUE(reader->read_only());
    const auto runs = reader->runs();
    ASSERT_FALSE(runs.empty());
    // A refused begin_run returns 0, so 0 is never the id of a run.
    EXPECT_EQ(reader->begin_run({live::kPatrolRun, QDateTime::currentDateTime(), 1, {}, 0, {}, {}}),
              0);
    // The poll has its full 27 values and names an existing run, which leaves read-only as the
    // reason for the refusal.
    EXPECT_FALSE(reader->append_poll(runs.front().id, QDateTime::currentDateTime(),
                                     std::vector<double>(27, 1.0)));
    EXPECT_FALSE(reader->delete_run(runs.front().id));
  }
  EXPECT_EQ(digest(path), before) << "not migrated, not written";
  EXPECT_EQ(sql_int(path, "PRAGMA user_version"), 1);

  // A journal that is not there is not made by reading it.
  const QString missing = dir.filePath(QStringLiteral("none.sqlite"));
  EXPECT_FALSE(Journal::open_read(missing, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(missing));
  QProcess list;
  list.start(bin("pqlink"), {"--journal", missing, "journal", "list"});
  ASSERT_TRUE(list.waitForFinished(30000));
  EXPECT_EQ(list.exitCode(), 1);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

// What the first format kept, as summaries and as rows.
struct Kept {
  std::vector<journal::RunSummary> runs;
  // Counted over whole tables with plain SQL, so rows left behind without a run would be counted
  // as well.
  qint64 polls = 0, blocks = 0, captures = 0, minutes = 0;
  QByteArray rows;  // every row of every table, in order
};

// Opens the journal for reading only, which does not migrate it, so the same function serves
// before and after the change of format. It uses EXPECT_TRUE and a return because ASSERT_TRUE
// can't be used in a function that returns a value.
Kept kept_in(const QString& path) {
  Kept k;
  QString error;
  auto reader = Journal::open_read(path, &error);
  EXPECT_TRUE(reader) << error.toStdString();
  if (!reader) return k;
  k.runs = reader->runs();
  k.polls = sql_int(path, "SELECT count(*) FROM polls");
  k.blocks = sql_int(path, "SELECT count(*) FROM record_blocks");
  k.captures = sql_int(path, "SELECT count(*) FROM captures");
  // Minutes are compared by number alone; the rows gathered below come from polls, blocks and
  // captures.
  k.minutes = sql_int(path, "SELECT count(*) FROM poll_minutes");
  for (const journal::RunSummary& r : k.runs) {
    reader->read_polls(r.id, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                       [&](const journal::PollRow& p) {
                         // A poll at 1000 ms starts as "1000p" and a gap as "1000g", followed by
                         // the raw bytes of the values. Comparing bytes is exact and also works
                         // for NaN, which never equals itself as a number.
                         k.rows += QByteArray::number(p.t_ms) + (p.gap ? "g" : "p");
                         k.rows +=
                             QByteArray(reinterpret_cast<const char*>(p.values), sizeof p.values);
                         return true;
                       });
    for (const journal::RecordBlockRow& b : reader->record_blocks(r.id))
      k.rows += QByteArray::number(b.first_record) + b.raw;
    for (const journal::Capture& c : reader->captures(r.id)) k.rows += c.what.toUtf8() + c.payload;
  }
  return k;
}

TEST(SharedJournal, AJournalOfTheFirstFormatKeepsEveryRunPollAndCaptureWhenBroughtUp) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  ASSERT_TRUE(QFile::copy(fixture_v1(), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  // If the fixture had itself been migrated, the test would compare the current format with itself
  // and prove nothing.
  ASSERT_EQ(sql_int(path, "PRAGMA user_version"), 1);
  // Has to be taken before Journal::open below, which rewrites the file.
  const Kept before = kept_in(path);
  // The fixture holds a patrol, a download, an acquisition and a parameter read.
  QStringList kinds;
  for (const auto& r : before.runs) kinds << r.kind;
  for (const QString& kind :
       {live::kPatrolRun, records::kRecordsRun, harmonics::kHarmonicsRun, params::kParamsRun})
    EXPECT_TRUE(kinds.contains(kind)) << kind.toStdString();
  // Without these, an empty table would pass the comparisons below just as well.
  EXPECT_GT(before.polls, 0);
  EXPECT_GT(before.blocks, 0);
  EXPECT_GT(before.captures, 0);

  QString note, error;
  auto j = Journal::open(path, &note, &error);
  ASSERT_TRUE(j) << error.toStdString();
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
  EXPECT_EQ(sql_int(path, "PRAGMA user_version"), journal::kSchemaVersion);
  const Kept after = kept_in(path);
  // Must stop the test on a mismatch, because the loop indexes after.runs by the size of
  // before.runs.
  ASSERT_EQ(after.runs.size(), before.runs.size());
  for (std::size_t i = 0; i < before.runs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto &a = before.runs[i], &b = after.runs[i];
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.start_ms, a.start_ms);
    EXPECT_EQ(b.end_ms, a.end_ms);
    EXPECT_EQ(b.clean, a.clean);
    EXPECT_EQ(b.line, a.line);
    EXPECT_EQ(b.program_version, a.program_version);
    EXPECT_EQ(b.polls, a.polls);
    EXPECT_EQ(b.gaps, a.gaps);
    EXPECT_EQ(b.records, a.records);
    EXPECT_EQ(b.captures, a.captures);
  }
  EXPECT_EQ(after.polls, before.polls);
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.captures, before.captures);
  EXPECT_EQ(after.minutes, before.minutes);
  // Catches values altered in the move, which equal counts would hide. It relies on runs() giving
  // the same order both times, as the ids compared above confirm.
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(j->check(), QStringLiteral("ok"));

  // Ids are never given again: not after the newest run is deleted, and a
  // deleted run takes everything it kept with it, its minutes included.
  const journal::RunSummary newest = after.runs.back();
  const auto patrol = std::find_if(after.runs.begin(), after.runs.end(),
                                   [](const auto& r) { return r.kind == live::kPatrolRun; });
  ASSERT_NE(patrol, after.runs.end());
  const QByteArray of_patrol = " WHERE run=" + QByteArray::number(patrol->id);
  // There must be minutes to begin with, or finding none after the delete would say nothing.
  ASSERT_GT(sql_int(path, "SELECT count(*) FROM poll_minutes" + of_patrol), 0);
  ASSERT_TRUE(j->delete_run(patrol->id));
  for (const char* table : {"polls", "poll_minutes", "captures", "record_blocks"})
    EXPECT_EQ(sql_int(path, QByteArray("SELECT count(*) FROM ") + table + of_patrol), 0) << table;
  // Removes the highest id on purpose. If it were 4, an id worked out as the highest one left plus
  // one could be 4 again, while the run begun next must get more than 4. The fixture's last run
  // must not be the patrol already deleted above.
  ASSERT_TRUE(j->delete_run(newest.id));
  const qint64 next =
      j->begin_run({live::kPatrolRun, QDateTime::currentDateTime(), 1, {}, 0, {}, {}});
  EXPECT_GT(next, newest.id);
}

}  // namespace
}  // namespace pq::test

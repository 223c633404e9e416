// pqlink and the journal: a patrol killed with SIGKILL in the middle keeps
// every poll it received but the one in flight, a patrol writes every poll
// past the log table's last row, and the journal verbs list, export and
// check what was kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>

#include "journal/journal.h"
#include "link/fake_peer.h"
#include "link/link_core.h"
#include "pqlink/patrol_verb.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Polls (good and failed) kept for the newest run, read as another process would.
qint64 journal_rows(const QString& path, qint64* good = nullptr) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*), count(v) FROM polls WHERE run=(SELECT max(id) FROM runs)",
                     -1, &st, nullptr);
  qint64 n = -1;
  if (st && sqlite3_step(st) == SQLITE_ROW) {
    n = sqlite3_column_int64(st, 0);
    if (good) *good = sqlite3_column_int64(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// Replies to the live block read (address 1, function 3, 108 bytes) in
// pqlink's trace.
int block_replies(const QStringList& lines) {
  int n = 0;
  for (const QString& line : lines)
    if (line.contains(QLatin1String("<<")) && line.contains(QLatin1String("01 03 6C"))) ++n;
  return n;
}

TEST(PqlinkJournal, APatrolKilledAtARandomPollKeepsEveryPollReceivedButTheOneInFlight) {
  QTemporaryDir dir;
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty"}));
  const QString journal = dir.filePath(QStringLiteral("journal.sqlite"));
  const int kill_at = 5 + static_cast<int>(QRandomGenerator::global()->bounded(40));
  SCOPED_TRACE("killed after reply " + std::to_string(kill_at));

  QProcess pqlink;
  pqlink.start(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"),
               {"--serial", sim.first_line(), "--trace", "--journal", journal, "patrol", "--count",
                "100000", "--export", dir.filePath(QStringLiteral("k.xlsx"))});
  ASSERT_TRUE(pqlink.waitForStarted(10000));
  pqlink.setReadChannel(QProcess::StandardError);  // the trace
  QStringList trace;
  // Read the trace as it comes and kill the moment the chosen reply is in.
  while (block_replies(trace) < kill_at) {
    if (!pqlink.canReadLine() && !pqlink.waitForReadyRead(20000)) break;
    while (pqlink.canReadLine()) trace << QString::fromUtf8(pqlink.readLine());
    if (block_replies(trace) >= kill_at) break;
  }
  ASSERT_GE(block_replies(trace), kill_at);
  ::kill(static_cast<pid_t>(pqlink.processId()), SIGKILL);
  ASSERT_TRUE(pqlink.waitForFinished(10000));
  EXPECT_EQ(pqlink.exitStatus(), QProcess::CrashExit);
  // Whatever it printed before it died is in the pipe.
  for (const QByteArray& line : pqlink.readAllStandardError().split('\n'))
    trace << QString::fromUtf8(line);
  const int received = block_replies(trace);

  QString found;
  EXPECT_TRUE(journal::check_file(journal, &found)) << found.toStdString();
  qint64 good = 0;
  const qint64 rows = journal_rows(journal, &good);
  EXPECT_EQ(rows, good) << "pqsim answered every poll";
  EXPECT_LE(good, received);
  EXPECT_GE(good, received - 1);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("k.xlsx"))));

  // The run is there, never ended, and pqlink's verbs see it so.
  const ProgramRun list =
      run_program(QStringLiteral("pqlink"), {"--journal", journal, "journal", "list"});
  ASSERT_EQ(list.code, 0) << list.err.toStdString();
  const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << list.out.toStdString();
  const QStringList fields = lines[1].simplified().split(' ');
  ASSERT_GE(fields.size(), 8) << lines[1].toStdString();
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[1], "patrol");
  EXPECT_EQ(fields[4], "-");  // no end
  EXPECT_EQ(fields[5], QString::number(good));
  EXPECT_EQ(fields.last(), "no");

  const QString csv = dir.filePath(QStringLiteral("run1.csv"));
  const ProgramRun exported =
      run_program(QStringLiteral("pqlink"), {"--journal", journal, "journal", "export", "1", csv});
  ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count("\r\n"), good + 1);

  const ProgramRun check =
      run_program(QStringLiteral("pqlink"), {"--journal", journal, "journal", "check"});
  EXPECT_EQ(check.code, 0) << check.err.toStdString();
}

TEST(PqlinkJournal, CheckSaysExitOneForADamagedJournalAndLeavesItAsItIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bad.sqlite"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'q'));
  }
  const ProgramRun check =
      run_program(QStringLiteral("pqlink"), {"--journal", path, "journal", "check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_TRUE(check.err.contains(path)) << check.err.toStdString();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + ".damaged"));

  const ProgramRun none =
      run_program(QStringLiteral("pqlink"), {"--no-journal", "journal", "list"});
  EXPECT_EQ(none.code, 2);
}

// The in-process instrument: poll n answers voltage n.
class CountingInstrument {
 public:
  CountingInstrument() {
    peer->set_default([this](const QByteArray& f) -> FakePeer::Reply {
      const int address = quint8(f[0]);
      if (quint8(f[1]) == 0x10) return FakePeer::whole(write_reply(address, 0));
      const int reg = (quint8(f[2]) << 8) | quint8(f[3]);
      if (reg == 0) return FakePeer::whole(read_reply(address, QByteArray(4, '\0')));
      QByteArray block(108, '\0');
      qToBigEndian(std::bit_cast<quint32>(static_cast<float>(++polls)), block.data());
      return FakePeer::whole(read_reply(address, block));
    });
  }
  std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
  int polls = 0;
};

TEST(PqlinkJournal, APatrolWritesEveryPollPastTheLogTablesLastRow) {
  constexpr int kPolls = 65540;
  QTemporaryDir dir;
  CountingInstrument instrument;
  LinkCore core;
  core.attach_peer(instrument.peer);
  RequestCycle link(core);
  QString out_text, err_text;
  QTextStream out(&out_text), err(&err_text);
  qint64 now = 0;
  const PatrolClock clock{[&] { return now; }, [&](qint64 ms) { now += std::max<qint64>(ms, 0); },
                          [&] { return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC); }};
  JournalChoice choice;
  choice.path = dir.filePath(QStringLiteral("journal.sqlite"));

  // .XLS cannot hold them: refused before anything is sent.
  EXPECT_EQ(verb_patrol(link,
                        {"--count", QString::number(kPolls), "--export",
                         dir.filePath(QStringLiteral("log.XLS"))},
                        out, err, clock, choice),
            1);
  EXPECT_TRUE(err_text.contains(QStringLiteral("共65541行"))) << err_text.toStdString();
  EXPECT_TRUE(instrument.peer->written().empty());

  const QString csv = dir.filePath(QStringLiteral("log.csv"));
  ASSERT_EQ(verb_patrol(link, {"--count", QString::number(kPolls), "--export", csv}, out, err,
                        clock, choice),
            0)
      << err_text.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Rows end in CR LF (a heading holds a line feed of its own).
  QList<QByteArray> lines;
  const QByteArray text = f.readAll();
  for (qsizetype at = 0, end; (end = text.indexOf("\r\n", at)) >= 0; at = end + 2)
    lines << text.mid(at, end - at);
  ASSERT_EQ(lines.size(), kPolls + 1);
  // The last rows are the last polls, not one row overwritten again and again.
  EXPECT_TRUE(lines[65536].split(',').value(1).startsWith("65536.00")) << lines[65536].data();
  EXPECT_TRUE(lines[kPolls].split(',').value(1).startsWith("65540.00")) << lines[kPolls].data();

  qint64 good = 0;
  EXPECT_EQ(journal_rows(choice.path, &good), kPolls);
  EXPECT_EQ(good, kPolls);
  QString note, error;
  auto j = journal::Journal::open(choice.path, &note, &error);
  ASSERT_TRUE(j);
  const auto runs = j->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].clean);
  float last[27] = {};
  j->read_polls(runs[0].id, runs[0].last_ms, runs[0].last_ms + 1, [&](const journal::PollRow& r) {
    std::copy(std::begin(r.values), std::end(r.values), last);
    return true;
  });
  EXPECT_EQ(last[0], 65540.0f);
}

}  // namespace
}  // namespace pq::test

// `pqlink journal push` against a real InfluxDB 1.x: what the journal kept is
// what the server holds (counts, first and last values, tags), a push killed
// with SIGKILL at random moments and started again leaves every poll there
// once, a server that is away, answers 500 or refuses (a missing database)
// is told and loses nothing, a followed live run arrives as it grows, and
// https checks the server's certificate against --ca.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "feed/field_names.h"
#include "feed/target.h"
#include "feed_journal.h"
#include "influx_server.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Runs the real pqlink program as a child process against a journal that the test fills itself,
// then asks both ends what happened: the server through queries, the journal through its mark. The
// fixture keeps the journal open for the whole test, and add_run() writes runs whose counts and
// times are known. Each push gets the same journal, database and station tag, plus the options of
// the test. expect_all_there() compares counts and edge values, and mark_of() tells up to which
// time a target has a run. StubServer stands in where a real server would not fail on demand.
const QString kDb = QStringLiteral("plant");
const QString kLine = QStringLiteral("/dev/ttyUSB0, bay=3");  // comma, space and equals escaped

// Holds one scratch journal per test. The test process writes and reads it through journal_ while
// pqlink works on the same file by its path, so marks set by a push can be read here.
class InfluxPush : public ::testing::Test {
 protected:
  void SetUp() override {
    if (influxd_program().isEmpty()) GTEST_SKIP() << "influxd is not installed (Debian: influxdb)";
    journal_path_ = dir_.filePath(QStringLiteral("journal.sqlite"));
    QString note, error;
    journal_ = journal::Journal::open(journal_path_, &note, &error);
    ASSERT_TRUE(journal_) << error.toStdString();
  }

  bool start_server(InfluxServer& server) {
    if (!server.start()) return false;
    server.query(QStringLiteral("CREATE DATABASE %1").arg(kDb));
    return true;
  }

  // The options in `more` come last, after the subcommand and the fixed options. The station tag
  // has a space in it, so each push also sends a tag value that needs escaping.
  QStringList push_args(const QString& url, const QStringList& more) const {
    return QStringList{QStringLiteral("--journal"), journal_path_,
                       QStringLiteral("journal"),   QStringLiteral("push"),
                       QStringLiteral("--influx"),  url,
                       QStringLiteral("--db"),      kDb,
                       QStringLiteral("--tag"),     QStringLiteral("station=substation 4")} +
           more;
  }

  // Returns while the push is still running, for tests that kill it, watch its stderr or add to
  // the journal meanwhile. The caller owns the process and has to wait for its end before reading
  // the exit code.
  std::unique_ptr<QProcess> start_push(const QString& url, const QStringList& more) const {
    auto p = std::make_unique<QProcess>();
    p->start(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"), push_args(url, more));
    EXPECT_TRUE(p->waitForStarted());
    return p;
  }

  // Waits until `p` wrote `text` on stderr; what it wrote.
  static QString wait_for_err(QProcess& p, const QString& text) {
    QString said;
    // waitForReadyRead() watches the current read channel, which is stdout unless set, so without
    // this line output on stderr would not wake the loop.
    p.setReadChannel(QProcess::StandardError);
    // The text may arrive in pieces, so it is gathered and searched as a whole. The loop also ends
    // after 60 s of silence or when the process closes, and the caller then sees what was said
    // instead. What is read here is consumed: a later readAllStandardError() gives only newer
    // output.
    while (!said.contains(text) && p.waitForReadyRead(60000))
      said += QString::fromUtf8(p.readAllStandardError());
    return said;
  }

  // The server holds every poll and gap of `run` once, with the journal's values.
  void expect_all_there(InfluxServer& server, const FedRun& run) {
    const QString where = QStringLiteral(" WHERE address='7'");
    // Column 0 of a result row is the time and column 1 the count. A point sent twice under
    // another time or tag would raise the count above run.polls, a lost one would lower it.
    EXPECT_EQ(
        server.row(QStringLiteral("SELECT count(voltage) FROM pq") + where, kDb).at(1).toInteger(),
        run.polls);
    EXPECT_EQ(server.row(QStringLiteral("SELECT count(missed) FROM pq_gap") + where, kDb)
                  .at(1)
                  .toInteger(),
              run.gaps);
    // First and last poll, every field, as the journal reads them.
    for (const auto& [fn, t] : {std::pair{"first", run.first_ms}, std::pair{"last", run.last_ms}}) {
      journal::PollRow kept;
      // add_run() spaces its polls 100 ms apart by default, so the window of one millisecond from
      // t holds a single poll. The callback copies it and returns false, as no second row is
      // wanted.
      journal_->read_polls(run.id, t, t + 1, [&](const journal::PollRow& r) {
        kept = r;
        return false;
      });
      for (int k = 0; k < journal::kPollValues; ++k) {
        // first() and last() return the time of the point they picked in column 0, so the time is
        // checked along with the value, for each field on its own.
        const QJsonArray got =
            server.row(QStringLiteral("SELECT %1(%2) FROM pq")
                               .arg(QLatin1String(fn), QLatin1String(feed::kFieldNames[k])) +
                           where,
                       kDb);
        EXPECT_EQ(
            QDateTime::fromString(got.at(0).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(), t)
            << fn << " " << feed::kFieldNames[k];
        // The JSON number is read as a double and has to be narrowed before comparing: 230.1 as a
        // double is not equal to 230.1f.
        EXPECT_EQ(static_cast<float>(got.at(1).toDouble()), kept.values[k])
            << fn << " " << feed::kFieldNames[k];
      }
    }
  }

  // Marks are kept per run and target identity, so URL and database must be those the push was
  // given. Empty means that no mark is kept for that target.
  std::optional<qint64> mark_of(qint64 run, const QString& url) {
    feed::Target t;
    t.url = QUrl(url);
    t.db = kDb;
    return journal_->mark(run, t.identity());
  }

  QTemporaryDir dir_;
  QString journal_path_;
  std::unique_ptr<journal::Journal> journal_;
};

TEST_F(InfluxPush, EveryPollAndGapArrivesOnceWithItsValuesAndTags) {
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  // Every 1000th of the 12000 entries is a gap, which makes 11988 polls and 12 gaps. The last
  // entry, i = 11999, is a gap as well.
  const FedRun run = add_run(*journal_, 12000, 1000, kLine);
  const ProgramRun first = run_program(
      QStringLiteral("pqlink"),
      push_args(server.url(),
                {QStringLiteral("--all"), QStringLiteral("--batch"), QStringLiteral("1000")}));
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  EXPECT_TRUE(first.out.contains(QStringLiteral("run %1: 12000 points sent").arg(run.id)))
      << first.out.toStdString();
  expect_all_there(server, run);
  // Gaps move the mark too. The last good poll is i = 11998, yet the mark stands at the gap after
  // it, 11999 * 100 ms past the start; run.last_ms would be 100 ms short.
  EXPECT_EQ(mark_of(run.id, server.url()),
            run.id ? std::optional<qint64>(run.first_ms + 11999 * 100) : std::nullopt);

  // The tags as given and as the run has them, read back unescaped.
  const auto tag = [&](const char* key) {
    // SHOW TAG VALUES gives rows of key and value, so column 1 is the value. row() takes the first
    // row, which is enough as the run has one value for each of these tags.
    return server
        .row(QStringLiteral("SHOW TAG VALUES FROM pq WITH KEY = \"%1\"").arg(QLatin1String(key)),
             kDb)
        .at(1)
        .toString();
  };
  EXPECT_EQ(tag("station"), QStringLiteral("substation 4"));
  EXPECT_EQ(tag("line"), kLine);
  EXPECT_EQ(tag("address"), QStringLiteral("7"));
  EXPECT_EQ(tag("instrument"), QStringLiteral("PQ-3000 v1.2"));

  // Again: nothing is left to send.
  const ProgramRun again =
      run_program(QStringLiteral("pqlink"),
                  push_args(server.url(), {QStringLiteral("--run"), QString::number(run.id)}));
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_TRUE(again.out.contains(QStringLiteral("pushed 0 points"))) << again.out.toStdString();
  expect_all_there(server, run);
}

TEST_F(InfluxPush, PollsSharingAMillisecondAreEachAPointOnce) {
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  // Three polls a millisecond, as a simulator answers at delay 0.
  journal::RunStart s;
  s.kind = QStringLiteral("patrol");
  s.start = QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC);
  s.address = 7;
  FedRun run;
  run.id = journal_->begin_run(s);
  // i / 3 is integer division: polls 0, 1 and 2 share millisecond 0, and polls 2997 to 2999 share
  // millisecond 999. A cut after exactly 100 points would fall inside millisecond 33, which holds
  // polls 99 to 101, and a mark in milliseconds cannot say which of the three were sent.
  for (qint64 i = 0; i < 3000; ++i)
    journal_->append_poll(run.id, s.start.addMSecs(i / 3), poll_values(i));
  journal_->end_run(run.id, true, s.start.addSecs(10));
  // Batches of 100 points would end inside a millisecond: they end after it.
  for (int push = 0; push < 2; ++push) {
    const ProgramRun r = run_program(
        QStringLiteral("pqlink"),
        push_args(server.url(),
                  {QStringLiteral("--all"), QStringLiteral("--batch"), QStringLiteral("100")}));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(push == 0 ? QStringLiteral("pushed 3000 points")
                                         : QStringLiteral("pushed 0 points")))
        << r.out.toStdString();
  }
  // InfluxDB keeps one point for a series and timestamp, a later one replacing its fields. A count
  // of 3000 therefore shows that polls of the same millisecond did not overwrite each other.
  EXPECT_EQ(server.count(QStringLiteral("voltage"), QStringLiteral("pq"), kDb), 3000);
  EXPECT_EQ(mark_of(run.id, server.url()), 1765000000000 + 999);
}

TEST_F(InfluxPush, KilledAtRandomMomentsAndStartedAgainLeavesEveryPollOnce) {
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  const FedRun run = add_run(*journal_, 40000, 777, kLine);
  // The seed goes into the trace, so a failing run names the seed its waits were drawn from.
  const unsigned seed = std::random_device()();
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  int kills = 0;
  std::set<qint64> marks;
  for (int attempt = 0; attempt < 12; ++attempt) {
    // Small batches give the push many marks on its way, so that kills at different moments find
    // it at different places.
    auto p = start_push(
        server.url(), {QStringLiteral("--all"), QStringLiteral("--batch"), QStringLiteral("700")});
    // A moment somewhere in the push: the kill comes, or it ended first.
    if (p->waitForFinished(std::uniform_int_distribution<int>(20, 600)(random))) break;
    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    // Waits until the killed process is gone, so that the mark read next can no longer move.
    p->waitForFinished();
    ++kills;
    // No mark counts as 0. Two different values in the set therefore prove that at least one
    // killed push had already recorded progress.
    marks.insert(mark_of(run.id, server.url()).value_or(0));
  }
  EXPECT_GT(kills, 0);
  // Kills fell between batches too, not only before the first one.
  EXPECT_GE(marks.size(), 2u) << kills << " kills";
  const ProgramRun last =
      run_program(QStringLiteral("pqlink"), push_args(server.url(), {QStringLiteral("--all")}));
  ASSERT_EQ(last.code, 0) << last.err.toStdString();
  SCOPED_TRACE(
      QStringLiteral("%1 kills, %2 different marks").arg(kills).arg(marks.size()).toStdString());
  // With a gap at every 777th entry the last one falls on i = 39626, so entry 39999 is a good poll
  // and the mark is its time.
  EXPECT_EQ(mark_of(run.id, server.url()), run.first_ms + 39999 * 100);
  expect_all_there(server, run);
}

TEST_F(InfluxPush, AServerAwayIsTriedAgainUntilItIsBack) {
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  // The server had to run once for the database to be made. Its folder and port outlast stop(), so
  // the later start() brings back the same database at the URL the push keeps trying.
  server.stop();
  const FedRun run = add_run(*journal_, 3000, 100, kLine);
  auto p = start_push(server.url(), {QStringLiteral("--all")});
  const QString said = wait_for_err(*p, QStringLiteral("trying again in"));
  EXPECT_TRUE(said.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << said.toStdString();
  // A connection that was refused must not move the mark, or the polls would be skipped once the
  // server is back.
  EXPECT_FALSE(mark_of(run.id, server.url()));
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(p->waitForFinished(120000));
  EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  expect_all_there(server, run);
}

// Answers every request with `status` (and InfluxDB's kind of body), counting them.
class StubServer {
 public:
  // The server lives in a thread of its own because the test blocks while it waits for pqlink. The
  // Qt sockets are made and used inside that thread and work by waiting calls, so no event loop is
  // needed. The constructor returns only when port_ is set, which makes url() valid from the
  // start.
  explicit StubServer(int status) : status_(status) {
    thread_ = std::thread([this] {
      QTcpServer server;
      server.listen(QHostAddress::LocalHost, 0);
      port_ = server.serverPort();
      while (!stop_) {
        // The short waits of 50 ms here and below let the loops look at stop_ again, so the
        // destructor's join() does not hang on an idle connection.
        if (!server.waitForNewConnection(50)) continue;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        QByteArray in;
        while (!stop_ && s->state() == QAbstractSocket::ConnectedState) {
          if (!s->waitForReadyRead(50)) continue;
          in += s->readAll();
          const qsizetype head = in.indexOf("\r\n\r\n");
          if (head < 0) continue;
          // Header names are matched in lower case, as HTTP lets the sender choose the case. 15 is
          // the length of "content-length:", so for "Content-Length: 42" the text up to the
          // carriage return is trimmed to 42.
          const qsizetype at = in.toLower().indexOf("content-length:");
          const qsizetype length =
              in.mid(at + 15, in.indexOf('\r', at) - at - 15).trimmed().toLongLong();
          // The head is followed by 4 bytes of blank line and then the body. The answer waits for
          // all of it, so a request that comes in several reads is counted once.
          if (in.size() < head + 4 + length) continue;
          // Only the answered request is cut off. The connection stays open, and the next request
          // on it is read into the same buffer.
          in.remove(0, head + 4 + length);
          ++requests_;
          const QByteArray body = "{\"error\":\"stub says no\"}";
          s->write("HTTP/1.1 " + QByteArray::number(status_) +
                   " Stub\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
          s->waitForBytesWritten(1000);
        }
      }
    });
    while (port_ == 0) std::this_thread::yield();
  }
  ~StubServer() {
    // The flag has to be set before join(), since the thread ends only when it sees it.
    stop_ = true;
    thread_.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  int requests() const { return requests_; }

 private:
  int status_;
  std::atomic<bool> stop_{false};
  std::atomic<int> port_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

TEST_F(InfluxPush, AServerErrorIsTriedAgainAndLosesNothing) {
  const FedRun run = add_run(*journal_, 2000, 0, kLine);
  {
    StubServer stub(500);
    auto p = start_push(stub.url(), {QStringLiteral("--all")});
    const QString said = wait_for_err(*p, QStringLiteral("trying again in 2 s"));
    EXPECT_TRUE(said.contains(QStringLiteral("HTTP 500 stub says no"))) << said.toStdString();
    // A wait of 2 s is announced after a repeated failure, so the stub must have been asked at
    // least twice by then.
    EXPECT_GE(stub.requests(), 2);
    p->terminate();
    ASSERT_TRUE(p->waitForFinished());
    // 143 is 128 + 15, the usual exit code for an end by SIGTERM, which terminate() sends.
    EXPECT_EQ(p->exitCode(), 143);
    EXPECT_FALSE(mark_of(run.id, stub.url()));
  }
  // Nothing was taken for sent: the real server gets every poll.
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  const ProgramRun r =
      run_program(QStringLiteral("pqlink"), push_args(server.url(), {QStringLiteral("--all")}));
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  expect_all_there(server, run);
}

TEST_F(InfluxPush, ARefusalEndsThePushWithTheServersWordsAndKeepsNoMark) {
  InfluxServer server;
  // Uses start() instead of start_server(), which would make the database as well.
  ASSERT_TRUE(server.start());  // no database made
  const FedRun run = add_run(*journal_, 500, 0, kLine);
  const ProgramRun r =
      run_program(QStringLiteral("pqlink"), push_args(server.url(), {QStringLiteral("--all")}));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("refused the points (HTTP 4"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("database not found"))) << r.err.toStdString();
  // The server answered, but with a refusal: the mark must stay unset so that the next push begins
  // at the first poll.
  EXPECT_FALSE(mark_of(run.id, server.url()));
  // Made now, the same push sends it all.
  server.query(QStringLiteral("CREATE DATABASE %1").arg(kDb));
  const ProgramRun again =
      run_program(QStringLiteral("pqlink"), push_args(server.url(), {QStringLiteral("--all")}));
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  expect_all_there(server, run);
}

TEST_F(InfluxPush, FollowSendsALiveRunAsItGrowsAndEndsWithIt) {
  InfluxServer server;
  ASSERT_TRUE(start_server(server));
  const qint64 t0 = 1765000000000;
  // Not ended (end = false), so the push sees a live run. The test appends to it below with the
  // same start and step, which keeps the times in order.
  FedRun run = add_run(*journal_, 300, 0, kLine, false, t0);
  auto p = start_push(
      server.url(), {QStringLiteral("--run"), QString::number(run.id), QStringLiteral("--follow")});
  // The polls kept so far arrive while the run is live.
  // The server tells nobody when points arrive: it is asked every 100 ms.
  const auto wait_for_count = [&](qint64 n) {
    // Gives up after 600 rounds, about 60 s plus the time of the queries, and returns the last
    // count, so a failed comparison shows how far the push came.
    for (int i = 0;
         i < 600 && server.count(QStringLiteral("voltage"), QStringLiteral("pq"), kDb) < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return server.count(QStringLiteral("voltage"), QStringLiteral("pq"), kDb);
  };
  // All but the newest: a poll of its millisecond may still come while live.
  EXPECT_EQ(wait_for_count(299), 299);
  EXPECT_EQ(p->state(), QProcess::Running);
  for (qint64 i = 300; i < 500; ++i)
    journal_->append_poll(run.id, QDateTime::fromMSecsSinceEpoch(t0 + i * 100, Qt::UTC),
                          poll_values(i));
  // Poll 299, held back before, has newer ones after it now and may go; poll 499 is the one that
  // waits.
  EXPECT_EQ(wait_for_count(499), 499);
  EXPECT_EQ(p->state(), QProcess::Running);
  journal_->append_gap(run.id, QDateTime::fromMSecsSinceEpoch(t0 + 500 * 100, Qt::UTC));
  // Ending the run frees the held poll and lets the followed push finish by itself, so it must
  // come after the last append.
  journal_->end_run(run.id, true, QDateTime::fromMSecsSinceEpoch(t0 + 501 * 100, Qt::UTC));
  ASSERT_TRUE(p->waitForFinished(60000));
  EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  // add_run() counted only the first 300 polls, so the totals are brought up to what was appended
  // here before they are compared.
  run.polls = 500;
  run.gaps = 1;
  run.last_ms = t0 + 499 * 100;
  expect_all_there(server, run);
}

// A CA and a server certificate for 127.0.0.1 made with openssl.
bool make_certificates(const QDir& dir) {
  // Runs in the given folder, so the file names below can be relative. Each command needs files
  // from the one before, and the && chain stops at the first that fails.
  const auto openssl = [&](const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
  };
  // The client reaches the server by IP address, and the certificate has to name that address as
  // an IP entry; it is added when the CA signs.
  QFile ext(dir.filePath(QStringLiteral("ext.cnf")));
  ext.open(QIODevice::WriteOnly);
  ext.write("subjectAltName=IP:127.0.0.1\n");
  ext.close();
  // The CA comes first, then the server's key and request, then the signature. With -nodes the
  // keys have no passphrase, so nothing asks for one.
  return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  "/CN=plant CA", "-keyout", "ca.key", "-out", "ca.pem"}) &&
         openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                  "server.key", "-out", "server.csr"}) &&
         openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                  "-CAcreateserial", "-days", "2", "-extfile", "ext.cnf", "-out", "server.pem"});
}

TEST_F(InfluxPush, HttpsChecksTheServersCertificateAgainstTheGivenCa) {
  const QDir certs(dir_.filePath(QStringLiteral("certs")));
  QDir().mkpath(certs.path());
  ASSERT_TRUE(make_certificates(certs));
  InfluxServer server(certs.filePath(QStringLiteral("server.pem")),
                      certs.filePath(QStringLiteral("server.key")));
  ASSERT_TRUE(server.start());
  const QString ca = certs.filePath(QStringLiteral("ca.pem"));
  // This query needs the CA too, otherwise the TLS handshake fails and the database is not made.
  server.query(QStringLiteral("CREATE DATABASE %1").arg(kDb), {}, ca);
  const FedRun run = add_run(*journal_, 1000, 0, kLine);
  // Without the plant's CA the certificate does not hold: refused, nothing sent.
  const ProgramRun unchecked =
      run_program(QStringLiteral("pqlink"), push_args(server.url(), {QStringLiteral("--all")}));
  EXPECT_EQ(unchecked.code, 1);
  EXPECT_TRUE(unchecked.err.contains(QStringLiteral("--ca FILE"))) << unchecked.err.toStdString();
  EXPECT_FALSE(mark_of(run.id, server.url()));
  const ProgramRun checked =
      run_program(QStringLiteral("pqlink"),
                  push_args(server.url(), {QStringLiteral("--all"), QStringLiteral("--ca"), ca}));
  ASSERT_EQ(checked.code, 0) << checked.err.toStdString();
  // row() and count() take no CA and could not read this server, so the mark shows here that the
  // push got to the last poll.
  EXPECT_EQ(mark_of(run.id, server.url()), run.last_ms);
}

}  // namespace
}  // namespace pq::test

// pqlink over Modbus TCP: every verb that talks to the instrument, run against
// pqsim --mbap and against the same pqsim (same seed, stepped clock) as a
// transparent converter, must say and export the same; only the frames
// differ. Then --trace, --stats, the wrong framing noticed, and scan over unit
// ids.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

using pq::sim::test::SimProcess;

const QStringList kSim = {"--seed", "7", "--step-clock", "1000", "--records", "400"};

QString endpoint(const SimProcess& sim) { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }

// What a run says and writes, with the PC's clock taken out (it is not the
// instrument's and differs between any two runs).
QString without_pc_time(QString text) {
  static const QRegularExpression time(
      QStringLiteral("\\d{4}[-/]\\d\\d[-/]\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?|"
                     "\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?|\\d+(\\.\\d+)? ?(ms|s)\\b"));
  return text.replace(time, QStringLiteral("<t>"));
}

QString file_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct VerbCase {
  const char* name;
  QStringList args;       // after the line; "@" is replaced by the export file
  const char* file = "";  // the export's suffix, when the verb writes one
  QStringList then = {};  // a second run on the same instrument (a write read back)
};

TEST(PqlinkMbap, EveryVerbSaysAndExportsWhatItDoesOverRtu) {
  const std::vector<VerbCase> cases = {
      {"read", {"read", "256", "4", "54"}},
      {"write, then read back", {"write", "120", "4", "231.5"}, "", {"read", "120", "4", "2"}},
      {"poll", {"poll"}},
      {"patrol", {"patrol", "--count", "3", "--delay", "0", "--export", "@"}, ".csv"},
      {"harmonics", {"harmonics", "--export", "@"}, ".csv"},
      {"records", {"records", "--export", "@"}, ".csv"},
      {"params read", {"params", "read", "@"}, ".vts"},
  };
  for (const VerbCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QString said[2];
    QString written[2];
    for (int mbap = 0; mbap < 2; ++mbap) {
      SimProcess sim;
      QStringList sim_args = kSim + QStringList{"--tcp", "0"};
      if (mbap) sim_args << "--mbap";
      ASSERT_TRUE(sim.start(sim_args));
      const QString file = dir.filePath(QStringLiteral("out%1%2").arg(mbap).arg(c.file));
      QStringList args{"--tcp", endpoint(sim), "--no-journal"};
      if (mbap)
        args << "--framing"
             << "mbap";
      for (const QString& a : c.args) args << (a == QLatin1String("@") ? file : a);
      const pq::test::ProgramRun run =
          pq::test::run_program(QStringLiteral("pqlink"), args, 120000);
      EXPECT_EQ(run.code, 0) << run.err.toStdString();
      said[mbap] = without_pc_time(run.out).replace(file, QStringLiteral("<file>"));
      if (!c.then.isEmpty()) {
        const pq::test::ProgramRun then = pq::test::run_program(
            QStringLiteral("pqlink"), args.mid(0, mbap ? 5 : 3) + c.then, 120000);
        EXPECT_EQ(then.code, 0) << then.err.toStdString();
        said[mbap] += then.out;
        EXPECT_TRUE(then.out.startsWith(c.args.last())) << then.out.toStdString();
      }
      if (*c.file) written[mbap] = without_pc_time(file_text(file));
      EXPECT_EQ(sim.stop(), 0);
    }
    EXPECT_FALSE(said[0].isEmpty() && written[0].isEmpty());
    EXPECT_EQ(said[1].toStdString(), said[0].toStdString());
    EXPECT_EQ(written[1].toStdString(), written[0].toStdString());
  }
}

// --trace leads each Modbus TCP frame with its header; --stats counts what the
// faults did, each attempt once.
TEST(PqlinkMbap, TraceShowsTheHeaderAndStatsCountTheRefusals) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--mbap", "--wrong-transaction-every", "2", "--tally"}));
  const pq::test::ProgramRun run = pq::test::run_program(
      QStringLiteral("pqlink"),
      {"--tcp", endpoint(sim), "--framing", "mbap", "--address", "1", "--trace", "--stats",
       "--no-journal", "read", "256", "4", "54", "--repeat", "4"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(
      run.err.contains(QRegularExpression(QStringLiteral(">> #1 \\[tid \\d+ len 6 unit 1\\] "))))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QLatin1String("(wrong transaction id)"))) << run.err.toStdString();
  std::map<QString, long long> stats;
  for (const QString& line : run.err.split(u'\n'))
    if (line.startsWith(QLatin1String("stats ")))
      stats[line.section(u' ', 1, 1)] = line.section(u' ', 2, 2).toLongLong();
  EXPECT_EQ(stats["requests"], 4);
  EXPECT_EQ(stats["good_replies"], 4);
  EXPECT_EQ(stats["refused_wrong_transaction_id"], stats["attempts"] - 4);
  EXPECT_GT(stats["refused_wrong_transaction_id"], 0);
  EXPECT_EQ(stats["attempts"], stats["good_replies"] + stats["time_outs"] + stats["refused"] +
                                   stats["exceptions"] + stats["stopped"] + stats["not_sent"]);
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_TRUE(sim.process().readAllStandardError().contains(
      QByteArray("injected wrong_transaction ") +
      QByteArray::number(stats["refused_wrong_transaction_id"])));
}

// Scan behind a gateway: unit ids, no baud rates.
TEST(PqlinkMbap, ScanFindsTheUnitId) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--mbap", "--address", "5"}));
  const pq::test::ProgramRun run = pq::test::run_program(
      QStringLiteral("pqlink"), {"--tcp", endpoint(sim), "--framing", "mbap", "--no-journal",
                                 "scan", "--addresses", "1-8", "--margin", "300"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("unit 5: "))) << lines[0].toStdString();
  EXPECT_EQ(sim.stop(), 0);
}

// Debian's mbpoll, a master we did not write, reads pqsim --mbap's live block
// over Modbus TCP and gets the values pqlink shows: two fresh instruments with
// the same seed and stepped clock answer their first read alike.
TEST(PqlinkMbap, MbpollReadsTheLiveBlockPqlinkShows) {
  std::vector<double> by_mbpoll, by_pqlink;
  {
    SimProcess sim;
    ASSERT_TRUE(sim.start(kSim + QStringList{"--tcp", "0", "--mbap"}));
    QProcess mbpoll;
    mbpoll.start(QStringLiteral("mbpoll"),
                 {"-m", "tcp", "-p", QString::number(sim.port()), "-a", "1", "-0", "-1", "-t",
                  "4:float", "-B", "-r", "256", "-c", "27", "127.0.0.1"});
    ASSERT_TRUE(mbpoll.waitForFinished(30000));
    EXPECT_EQ(mbpoll.exitCode(), 0) << mbpoll.readAllStandardError().toStdString();
    static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\S+)"));
    for (const QString& text :
         QString::fromLocal8Bit(mbpoll.readAllStandardOutput()).split(u'\n')) {
      const auto m = line.match(text);
      if (m.hasMatch()) by_mbpoll.push_back(m.captured(2).toDouble());
    }
    EXPECT_EQ(sim.stop(), 0);
  }
  {
    SimProcess sim;
    ASSERT_TRUE(sim.start(kSim + QStringList{"--tcp", "0", "--mbap"}));
    const pq::test::ProgramRun run = pq::test::run_program(
        QStringLiteral("pqlink"),
        {"--tcp", endpoint(sim), "--framing", "mbap", "--no-journal", "read", "256", "4", "54"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    for (const QString& text : run.out.split(u'\n', Qt::SkipEmptyParts))
      by_pqlink.push_back(text.toDouble());
    EXPECT_EQ(sim.stop(), 0);
  }
  ASSERT_EQ(by_mbpoll.size(), 27u);
  ASSERT_EQ(by_pqlink.size(), 27u);
  for (std::size_t i = 0; i < by_pqlink.size(); ++i)
    EXPECT_NEAR(by_mbpoll[i], by_pqlink[i], std::abs(by_pqlink[i]) * 1e-5 + 1e-6) << "value " << i;
  EXPECT_NEAR(by_pqlink[0], 230.0, 5.0);  // the phase voltage, not zeros
}

// The journal's run says how the line was spoken to: "127.0.0.1:PORT Modbus
// TCP". Read back with Python's sqlite3, not the journal's own reader.
TEST(PqlinkMbap, JournalRunLineNamesTheFraming) {
  QTemporaryDir dir;
  const QString journal = dir.filePath(QStringLiteral("journal.sqlite"));
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--mbap"}));
  const pq::test::ProgramRun run = pq::test::run_program(
      QStringLiteral("pqlink"),
      {"--tcp", endpoint(sim), "--framing", "mbap", "--journal", journal, "patrol", "--count", "1",
       "--delay", "0", "--export", dir.filePath(QStringLiteral("p.csv"))});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(sim.stop(), 0);
  QProcess python;
  python.start(QStringLiteral("python3"),
               {"-c",
                "import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("
                "'SELECT line FROM runs').fetchone()[0])",
                journal});
  ASSERT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            endpoint(sim) + QStringLiteral(" Modbus TCP"))
      << python.readAllStandardError().toStdString();
}

// --framing mbap is for the network only.
TEST(PqlinkMbap, FramingWantsTcp) {
  const pq::test::ProgramRun run = pq::test::run_program(
      QStringLiteral("pqlink"), {"--serial", "/dev/null", "--framing", "mbap", "poll"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.err.contains(QLatin1String("--framing mbap goes with --tcp")))
      << run.err.toStdString();
}

}  // namespace

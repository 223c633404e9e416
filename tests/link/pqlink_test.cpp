// pqlink end to end: against a standard Modbus RTU slave that we did not
// write, and against the virtual instrument over a pseudo-terminal and TCP.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "link/socat_pair.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

struct Outcome {
  int code = -1;  // -1 when pqlink crashed or did not end in time
  // Empty lines are dropped, so the size is the number of lines with text and an index cannot land
  // on a blank one.
  QStringList out;
  QString err;
};

// Runs one pqlink process to its end. State between two calls therefore lives only in the slave or
// the simulator, which is what lets a read in one call prove a write made in an earlier one.
Outcome pqlink(const QStringList& args) {
  const pq::test::ProgramRun run = pq::test::run_program(QStringLiteral("pqlink"), args, 60000);
  return {run.code, run.out.split('\n', Qt::SkipEmptyParts), run.err};
}

TEST(Pqlink, ReadsAndWritesAStandardModbusSlave) {
  // The pair gives two connected serial ends: pqlink opens link_end() and the slave opens
  // peer_end().
  pq::test::SocatPair pair;
  ASSERT_TRUE(pair.ready());
  QProcess slave;
  slave.start("/usr/bin/python3",
              {QStringLiteral(PQ_LINK_TESTS "/modbus_slave.py"), pair.peer_end()});
  ASSERT_TRUE(slave.waitForReadyRead(10000)) << "the pymodbus slave did not start";
  // The options that choose the line, put in front of each command below.
  const QStringList line = {"--serial", pair.link_end(), "--baud", "115200"};
  // "ready" comes before the slave opens its port, and opening it drops what
  // waits there: a read (three attempts) shows when it is listening.
  bool listening = false;
  // Any answer will do, so only the exit code counts. The loop is bounded: a slave that stays
  // silent ends the test at the assertion below and does not hang it.
  for (int i = 0; i < 10 && !listening; ++i)
    listening = pqlink(line + QStringList{"read", "100", "2", "2"}).code == 0;
  ASSERT_TRUE(listening) << "the pymodbus slave never answered";

  EXPECT_EQ(pqlink(line + QStringList{"write", "100", "4", "230.5"}).code, 0);
  // A value of kind 4 takes two registers, hence the count of 2 for a single number.
  EXPECT_EQ(pqlink(line + QStringList{"read", "100", "4", "2"}).out, QStringList{"230.5"});
  EXPECT_EQ(pqlink(line + QStringList{"write", "10", "1", "-7.5"}).code, 0);  // half to even: -8
  EXPECT_EQ(pqlink(line + QStringList{"read", "10", "3", "2"}).out, QStringList{"-8"});
  // The same two registers read as 16-bit numbers. -8 is 0xFFFFFFF8, so the high word 0xFFFF comes
  // first as -1 and the low word 0xFFF8 follows as -8; swapped words would show here.
  EXPECT_EQ(pqlink(line + QStringList{"read", "10", "2", "2"}).out, (QStringList{"-1", "-8"}));
  EXPECT_EQ(pqlink(line + QStringList{"lock", "0x40000000"}).code, 0);
  // 0x40000000 has 0x40 = 64 as its highest byte, which has to come first.
  EXPECT_EQ(pqlink(line + QStringList{"read", "0", "1", "4"}).out,
            (QStringList{"64", "0", "0", "0"}));
  const Outcome repeat = pqlink(line + QStringList{"read", "0", "2", "2", "--repeat", "20"});
  EXPECT_EQ(repeat.code, 0);
  // With --repeat one summary line takes the place of the values. The size is asserted before the
  // line is indexed.
  ASSERT_EQ(repeat.out.size(), 1);
  EXPECT_TRUE(repeat.out[0].startsWith(
      "requests 20, good 20, no reply 0, bad reply 0, not sent 0, round trip ms min "))
      << repeat.out[0].toStdString();
  // A register the slave does not have: an exception reply, never a success,
  // named with its code.
  const Outcome beyond = pqlink(line + QStringList{"--timeout", "500", "read", "2000", "2", "2"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_TRUE(beyond.err.contains("exception 2: illegal data address")) << beyond.err.toStdString();
  slave.kill();
  slave.waitForFinished();
}

// Runs every test body twice, the parameter choosing TCP (true) or a pseudo-terminal (false).
// SetUp starts a new simulator for each test and leaves the matching line options in `line`, so
// the bodies need not know which transport they use and nothing written in one test is seen by
// another.
class PqlinkAgainstSim : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      // A fatal failure here keeps the test body from running, so the bodies can rely on a started
      // simulator and a filled `line`.
      ASSERT_TRUE(sim.start({"--tcp", "0", "--seed", "7"}));
      line = {"--tcp", QString("127.0.0.1:%1").arg(sim.port())};
    } else {
      ASSERT_TRUE(sim.start({"--pty", "--seed", "7"}));
      line = {"--serial", sim.first_line()};
    }
  }
  pq::sim::test::SimProcess sim;
  QStringList line;
};

TEST_P(PqlinkAgainstSim, PollPrintsTheElevenLiveValues) {
  const Outcome r = pqlink(line + QStringList{"poll"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList labels = {"电压(V):",  "电流(A):",  "功率(W)",    "无功(Var)",
                              "视在(Va):", "功率因数:", "电压频率:",  "THD-U:",
                              "THD-I:",    "积分时间:", "总有功电能:"};
  // Asserted, not just expected, because the loop below indexes both lists by the same number.
  ASSERT_EQ(r.out.size(), labels.size());
  for (int i = 0; i < labels.size(); ++i) {
    const QStringList parts = r.out[i].split(' ');
    // Exactly one space may stand in a line, between label and value; a unit or a space inside a
    // label would make a third part.
    ASSERT_EQ(parts.size(), 2) << r.out[i].toStdString();
    EXPECT_EQ(parts[0], labels[i]);
    // Rows 1 (current) and 5 (power factor) are printed with five decimals, the others with two.
    const int decimals = (i == 1 || i == 5) ? 5 : 2;
    EXPECT_EQ(parts[1].section('.', 1).size(), decimals) << r.out[i].toStdString();
  }
  const double volts = r.out[0].section(' ', 1).toDouble();
  // The simulated voltage moves, so it is held to a wide band around mains level and not to one
  // number.
  EXPECT_GT(volts, 180);
  EXPECT_LT(volts, 280);
}

TEST_P(PqlinkAgainstSim, ReadWriteAndTrace) {
  const Outcome block = pqlink(line + QStringList{"read", "256", "4", "54"});
  ASSERT_EQ(block.code, 0) << block.err.toStdString();
  // 54 registers of kind 4 make 27 values, two registers each.
  EXPECT_EQ(block.out.size(), 27);
  // A parameter written is read back; the trace shows both frames in hex.
  const Outcome write = pqlink(line + QStringList{"--trace", "write", "66", "4", "2.5"});
  ASSERT_EQ(write.code, 0) << write.err.toStdString();
  // Register 66 is 0x0042, followed by a count of 2 registers, 4 data bytes and 2.5 as the float
  // 0x40200000. The two CRC bytes come after the compared part.
  EXPECT_TRUE(write.err.contains(">> #1 01 10 00 42 00 02 04 40 20 00 00"))
      << write.err.toStdString();
  EXPECT_TRUE(write.err.contains("<< #1 01 10 00 42 00 02")) << write.err.toStdString();
  EXPECT_EQ(pqlink(line + QStringList{"read", "66", "4", "2"}).out, QStringList{"2.5"});
  const Outcome repeat = pqlink(line + QStringList{"read", "256", "4", "54", "--repeat", "30"});
  EXPECT_EQ(repeat.code, 0);
  EXPECT_TRUE(repeat.out.value(0).startsWith("requests 30, good 30,"))
      << repeat.out.value(0).toStdString();
}

TEST_P(PqlinkAgainstSim, Int32WritesArriveExactlyAndAValueBeyondIsRefused) {
  ASSERT_EQ(pqlink(line + QStringList{"lock", "0"}).code, 0);
  // The two ends of the int32 range, and 16777217 = 2^24 + 1, the first whole number a 32-bit
  // float cannot hold: passed through a float it would come back as 16777216. It stands last
  // because the read after the refused write expects to find it.
  for (const char* value : {"2147483647", "-2147483648", "16777217"}) {
    SCOPED_TRACE(value);
    const Outcome write = pqlink(line + QStringList{"write", "76", "1", value});
    ASSERT_EQ(write.code, 0) << write.err.toStdString();
    EXPECT_EQ(pqlink(line + QStringList{"read", "76", "3", "2"}).out, QStringList{value});
  }
  // Beyond the int32 range nothing is written (a clipped value would be made up).
  const Outcome beyond = pqlink(line + QStringList{"--trace", "write", "76", "1", "2147483648"});
  // Exit code 2, as for a wrong command line, since the value is refused before any traffic. The
  // trace is on, so the missing ">>" shows that no frame went out.
  EXPECT_EQ(beyond.code, 2);
  EXPECT_TRUE(beyond.err.contains("does not fit an int32")) << beyond.err.toStdString();
  EXPECT_FALSE(beyond.err.contains(">>"));
  EXPECT_EQ(pqlink(line + QStringList{"read", "76", "3", "2"}).out, QStringList{"16777217"});
  // A page word with bit 31 set goes out exactly too.
  const Outcome lock = pqlink(line + QStringList{"--trace", "lock", "0x80000000"});
  ASSERT_EQ(lock.code, 0) << lock.err.toStdString();
  EXPECT_TRUE(lock.err.contains(">> #1 01 10 00 00 00 02 04 80 00 00 00"))
      << lock.err.toStdString();
}

TEST_P(PqlinkAgainstSim, PatrolWritesTheLogTableWorkbook) {
  QTemporaryDir dir;
  const QString xls = dir.filePath("log.XLS");
  const Outcome r = pqlink(line + QStringList{"patrol", "--count", "3", "--export", xls});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QProcess reader;
  // The workbook is read back by a separate library, so an error shared by writer and reader
  // cannot hide. Each cell is turned into text and handed over as JSON.
  reader.start("/usr/bin/python3", {"-c",
                                    "import json,sys,xlrd\n"
                                    "b=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                                    "print(json.dumps({'name':s.name,'rows':[[str(c.value) for c "
                                    "in s.row(r)] for r in range(s.nrows)]}))",
                                    xls});
  ASSERT_TRUE(reader.waitForFinished(30000));
  const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
  EXPECT_EQ(book["name"].toString(), "数据");
  const QJsonArray rows = book["rows"].toArray();
  // One heading row and one row for each of the three rounds.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toArray()[0].toString(), "时间");
  EXPECT_EQ(rows[0].toArray()[4].toString(), "无功功率(Var)\n");
  EXPECT_EQ(rows[0].toArray()[26].toString(), "负安时");
  for (int r = 1; r <= 3; ++r) {
    const QJsonArray row = rows[r].toArray();
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(row[0].toString())
                    .hasMatch());
    // The pattern needs two decimals in every row, so the cell has to hold formatted text: a
    // numeric cell holding 230.5 would arrive as "230.5" and fail. This column takes no minus
    // sign, the next one may have it.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d$").match(row[1].toString()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^-?\\d+\\.\\d{5}$").match(row[2].toString()).hasMatch());
    EXPECT_EQ(row[7].toString(), "");  // column 8 stays empty
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, PqlinkAgainstSim, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "Pty"; });

// Code 2 means that the command line was refused, code 1 that the command ran and failed. The
// refusals come first and name /dev/null, which is enough because the arguments alone decide them.
TEST(Pqlink, ExitCodes) {
  EXPECT_EQ(pqlink({}).code, 2);
  EXPECT_EQ(pqlink({"--serial", "/dev/null", "read", "1", "5", "2"}).code, 2);  // kind 5
  EXPECT_EQ(pqlink({"--serial", "/dev/null", "read", "1", "4", "3"}).code, 2);  // odd count
  // Two lines at once.
  EXPECT_EQ(pqlink({"--serial", "/dev/null", "--tcp", "127.0.0.1:1", "poll"}).code, 2);
  // A device address has to fit one byte, so 256 is the first value refused.
  EXPECT_EQ(pqlink({"--serial", "/dev/null", "--address", "256", "poll"}).code, 2);
  // The largest 32-bit float is about 3.4e38, so 1e39 does not fit.
  EXPECT_EQ(pqlink({"--serial", "/dev/null", "write", "1", "4", "1e39"}).code, 2);
  // A line where nobody answers.
  pq::test::SocatPair pair;
  ASSERT_TRUE(pair.ready());
  // The other end of the pair is left without a program, so requests leave but no reply comes; the
  // 30 ms timer keeps the attempts short.
  const Outcome silent =
      pqlink({"--serial", pair.link_end(), "--timeout", "30", "read", "256", "4", "54"});
  EXPECT_EQ(silent.code, 1);
  // The whole of stderr is compared, so one extra line of output would fail the test as well.
  EXPECT_EQ(silent.err.trimmed(), "pqlink: read failed: no reply");
  const Outcome poll = pqlink({"--serial", pair.link_end(), "--timeout", "30", "poll"});
  EXPECT_EQ(poll.code, 1);
  // poll locks page 0 before it reads, so on a silent line it stops at the lock and reports that
  // step.
  EXPECT_EQ(poll.err.trimmed(), "pqlink: 锁定0页数据失败！");
  const Outcome repeated = pqlink(
      {"--serial", pair.link_end(), "--timeout", "30", "read", "256", "4", "54", "--repeat", "2"});
  EXPECT_EQ(repeated.code, 1);
  // The repeated run goes on after a failed read and counts it, so both reads appear in the
  // message.
  EXPECT_EQ(repeated.err.trimmed(), "pqlink: 2 of 2 reads failed");
  // A device that cannot be opened: the platform's reason is given.
  const Outcome missing = pqlink({"--serial", "/nonexistent/tty", "read", "0", "2", "2"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(
      missing.err.startsWith("pqlink: read failed: request not sent: cannot open /nonexistent/tty"))
      << missing.err.toStdString();
}

}  // namespace

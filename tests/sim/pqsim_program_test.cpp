// The pqsim program from outside: a standard Modbus master (mbpoll) on its
// pseudo-terminal, the program's own link over the pty and over TCP, its
// switches, its symlink and its clean exit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "line_client.h"
#include "link/link_core.h"
#include "link/request_cycle.h"
#include "sim/measurement.h"
#include "sim_link.h"
#include "sim_process.h"

using namespace pq;
using namespace pq::sim;
using namespace pq::sim::test;

namespace {

// Runs mbpoll once against `device` and returns "[reg]: value" lines as a map.
// Values to write follow the device after "--".
std::map<int, QString> mbpoll(const QString& device, const QStringList& arguments,
                              int* exit_code = nullptr, const QStringList& writes = {}) {
  QProcess p;
  // -0 makes mbpoll count registers from 0, as the numbers in these tests do; -1 polls once and
  // exits instead of looping, and -o 5 allows five seconds for an answer.
  QStringList all =
      QStringList{"-m", "rtu", "-b", "19200", "-P", "none", "-a", "1", "-0", "-1", "-o", "5"} +
      arguments + QStringList{device};
  // The "--" keeps a negative value such as -2147483648 from being taken for a switch.
  if (!writes.isEmpty()) all += QStringList{"--"} + writes;
  p.start("mbpoll", all);
  EXPECT_TRUE(p.waitForFinished(20000));
  if (exit_code) *exit_code = p.exitCode();
  std::map<int, QString> values;
  // A line such as "[256]: 230.1" gives key 256 and the text "230.1"; mbpoll's banner and
  // statistics do not match and are skipped. Values stay text, so a test can compare exactly what
  // was printed.
  static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+))");
  for (const QString& text : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
    const auto m = line.match(text);
    if (m.hasMatch()) values[m.captured(1).toInt()] = m.captured(2);
  }
  return values;
}

TEST(PqsimProgram, StandardMasterReadsLiveBlockAndParametersAndWritesThePageWord) {
  QTemporaryDir dir;
  const QString link = dir.filePath("analyser");
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--link", link, "--records", "500"}));
  EXPECT_TRUE(sim.first_line().startsWith("/dev/pts/")) << sim.first_line().toStdString();
  // The link must lead to the very device that pqsim announced on its first line, since mbpoll is
  // given the link below.
  ASSERT_EQ(QFileInfo(link).symLinkTarget(), sim.first_line());

  // Each float fills two registers, so the 27 values have the even keys 256 to 308. -B puts the
  // high word first.
  const auto live = mbpoll(link, {"-t", "4:float", "-B", "-r", "256", "-c", "27"});
  ASSERT_EQ(live.size(), 27u);
  const double u = live.at(256).toDouble(), i = live.at(258).toDouble();
  EXPECT_NEAR(u, 230.0, 5.0);
  EXPECT_GT(i, 1.0);
  // The readings move, so no fixed value can be expected; the product is checked against the
  // voltage and current of the same reply, to within a thousandth.
  EXPECT_NEAR(live.at(264).toDouble(), u * i, u * i * 1e-3);  // apparent power
  EXPECT_NEAR(live.at(270).toDouble(), 50.0, 0.1);

  const auto ratios = mbpoll(link, {"-t", "4:float", "-B", "-r", "66", "-c", "3"});
  EXPECT_EQ(ratios, (std::map<int, QString>{{66, "1"}, {68, "1"}, {70, "1"}}));
  const auto alarm = mbpoll(link, {"-t", "4:float", "-B", "-r", "130", "-c", "2"});
  EXPECT_EQ(alarm, (std::map<int, QString>{{130, "253"}, {132, "207"}}));

  int code = -1;
  mbpoll(link, {"-t", "4:int", "-B", "-r", "0"}, &code, {"2"});
  EXPECT_EQ(code, 0);
  const auto header = mbpoll(link, {"-t", "4:int", "-B", "-r", "0", "-c", "3"});
  // With page 2 selected, register 0 reads back the page and register 2 the 500 given to
  // --records. The 112 equals the bytes per record by which the pty test below steps through its
  // block. Integers take two registers each, hence the keys 0, 2 and 4.
  EXPECT_EQ(header, (std::map<int, QString>{{0, "2"}, {2, "500"}, {4, "112"}}));
  // -2147483648 is the word 80000000 hex. After it, registers 0 and 1 no longer show the page
  // header but 0 and 256, the pair that the pty test below reads with page 0 locked.
  mbpoll(link, {"-t", "4:int", "-B", "-r", "0"}, &code, {"-2147483648"});
  EXPECT_EQ(code, 0);
  const auto info = mbpoll(link, {"-t", "4:hex", "-r", "0", "-c", "2"});
  EXPECT_EQ(info, (std::map<int, QString>{{0, "0x0000"}, {1, "0x0100"}}));

  // An unmapped register is refused, and mbpoll says so.
  mbpoll(link, {"-t", "4", "-r", "40", "-c", "2"}, &code);
  EXPECT_NE(code, 0);

  EXPECT_EQ(sim.stop(), 0);
  // isSymLink looks at the link itself, so a link left behind would be noticed even though its pty
  // has gone.
  EXPECT_FALSE(QFileInfo(link).isSymLink());  // removed on SIGTERM
}

TEST(PqsimProgram, LinkReadsEveryBlockOverThePseudoTerminal) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--records", "100"}));
  const QString device = sim.first_line();
  LinkCore core;
  // The link knows serial ports by number. Port 4, the one in the settings below, resolves to the
  // pty's path; another number gives an empty string.
  core.set_port_resolver([device](int port) { return port == 4 ? device : QString(); });
  core.set_settings(LinkSettings{1, 4, 115200});
  CycleOptions options;
  options.reply_timeout_ms = 3000;  // generous: pqsim is another process on a busy machine
  RequestCycle link(core, options);

  ASSERT_TRUE(link.lock_set(0));
  EXPECT_EQ(link.TX(0, ValueKind::Int16, 2).values, (std::vector<double>{0, 256}));
  EXPECT_EQ(link.para_call(2), QByteArray("PQA-30"));
  // The count is in registers: 54 of them make 27 floats, while Int16 gives one value per
  // register.
  EXPECT_EQ(link.TX(256, ValueKind::Float32, 54).values.size(), 27u);
  EXPECT_EQ(link.TX(370, ValueKind::Float32, 100).values.front(), 100.0);
  EXPECT_EQ(link.TX(1614, ValueKind::Int16, 100).values.size(), 100u);
  EXPECT_EQ(link.TX(4096, ValueKind::Int16, 2).values.size(), 2u);
  // Page 1 has to be selected first, as register 6 onwards is then read as records.
  ASSERT_TRUE(link.lock_set(1));
  // 1680 registers are 3360 bytes, or 30 records of 112; three header bytes and two of CRC make up
  // the rest.
  const ReadResult block = link.TX2(6, 1680);  // 3365 bytes in one reply
  ASSERT_TRUE(block.good());
  // Offset 3 skips the reply's header. The last record, r = 29, starts at 3251 and ends at 3363,
  // just where the CRC begins.
  for (int r = 0; r < 30; ++r) EXPECT_TRUE(record_checksum_ok(block.reply, 3 + 112 * r, 112)) << r;
  EXPECT_EQ(sim.stop(), 0);
}

TEST(PqsimProgram, LinkReadsOverTcpAndOtherAddressesAreIgnored) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--address", "7", "--layout", "large", "--records", "10"}));
  LinkCore core;
  core.set_network_mode(true);
  QString error;
  // "--tcp 0" leaves the choice of port to the system, so the number has to be asked of the
  // running process.
  ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 2000, &error))
      << error.toStdString();
  core.set_settings(LinkSettings{7, 1, 9600});
  CycleOptions options;
  options.reply_timeout_ms = 3000;  // generous: pqsim is another process on a busy machine
  RequestCycle link(core, options);
  EXPECT_TRUE(link.TX(256, ValueKind::Float32, 54).good());
  ASSERT_TRUE(link.lock_set(1));
  // In the large layout a record takes 274 registers, which is 548 bytes, so this block is exactly
  // one record.
  const ReadResult block = link.TX2(6, 274);
  ASSERT_TRUE(block.good());
  EXPECT_TRUE(record_checksum_ok(block.reply, 3, 548));

  core.set_settings(LinkSettings{1, 1, 9600});  // another instrument on the bus: no one answers
  options.reply_timeout_ms = 60;
  // The shorter timeout needs a RequestCycle of its own, built from the changed options. It shares
  // the core and its open connection, so the silence comes from the address and not from a lost
  // line.
  RequestCycle other(core, options);
  EXPECT_EQ(other.TX(256, ValueKind::Float32, 54).outcome, Outcome::NoReply);
  core.tcp().close();
  EXPECT_EQ(sim.stop(), 0);
}

TEST(PqsimProgram, WriteLogHasALineForEveryWriteHandled) {
  QTemporaryDir dir;
  const QString path = dir.filePath("writes.log");
  {
    QFile earlier(path);  // the log is appended to, never truncated
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\n");
  }
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--write-log", path}));
  LinkCore core;
  core.set_network_mode(true);
  QString error;
  ASSERT_TRUE(core.tcp().connect_and_wait("127.0.0.1", sim.port(), 2000, &error))
      << error.toStdString();
  core.set_settings(LinkSettings{1, 1, 9600});
  CycleOptions options;
  options.reply_timeout_ms = 3000;  // generous: pqsim is another process on a busy machine
  // The log is compared as a whole below, so a write sent again would show up as an additional
  // line.
  options.read_attempts = 1;
  RequestCycle link(core, options);
  ASSERT_TRUE(link.lock_set(0));
  // The register is given as high and low byte: 0, 76 is register 76, and 1, 0 below is 256.
  // 16777217 is 2^24 + 1, which a 32-bit float cannot hold; the 01000001 in the log shows that the
  // word was sent as an integer, unrounded.
  ASSERT_TRUE(link.TX_set(1, 0, 76, 16777217.0));
  EXPECT_FALSE(link.TX_set(1, 1, 0, 1.0));  // register 256 is read-only
  core.tcp().close();
  // pqsim has exited before the log is read, so its lines are complete.
  EXPECT_EQ(sim.stop(), 0);

  QFile log(path);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // A line holds the register, the word in hex and the outcome. The first comes from lock_set(0),
  // which is a write to register 0 as well; a refused write is logged with its Modbus exception
  // code.
  EXPECT_EQ(log.readAll().toStdString(), std::string("earlier\n"
                                                     "0 00000000 ok\n"
                                                     "76 01000001 ok\n"
                                                     "256 00000001 error 2\n"));
}

TEST(PqsimProgram, BaudRatePacesTheReply) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--baud", "9600", "--turnaround", "20"}));
  LineClient line;
  ASSERT_TRUE(line.connect_tcp(sim.port()));
  QElapsedTimer clock;
  // Started after connecting and before the request is written, so the wire time of the request
  // counts too.
  clock.start();
  const QByteArray reply = line.transact(build_read_frame(1, 256, 54), 113, 3000);
  // The bound below comes to 126 + 20 - 2 = 144 ms in integer arithmetic. There is no upper bound,
  // because a busy machine can make the reply later.
  const qint64 elapsed = clock.elapsed();
  EXPECT_TRUE(reply_passes_crc(reply));
  // 8 + 113 bytes at 10 bits a byte and 9600 baud, plus the turnaround.
  EXPECT_GE(elapsed, (8 + 113) * 10 * 1000 / 9600 + 20 - 2);
  EXPECT_EQ(sim.stop(), 0);
}

// One session of requests against a fresh pqsim; every reply as it came.
// `pause_ms` sleeps between the requests, so that real time passes.
std::vector<QByteArray> pqsim_session(const QStringList& switches, int pause_ms = 0) {
  struct Request {
    QByteArray frame;
    int reply;
  };
  // A read of n registers is answered with 2n + 5 bytes, so 200 give 405; a write is acknowledged
  // with 8. The order matters: the ratio is written before it is read back, and page 1 is selected
  // before its records are read. The seed test also picks replies by position, 8 for the later
  // live block and 10 for the records, so a request put in between would shift both.
  const Request requests[] = {
      {build_read_frame(1, 256, 54), 113},            // live block
      {build_read_frame(1, 256, 54), 113},            // and again
      {page_word_frame(0), 8},                        // lock page 0: new snapshot
      {build_block_read_frame(1, 354, 200), 405},     // summary and tables
      {build_read_frame(1, 614, 100), 205},           // waveform samples
      {build_read_frame(1, 4096, 2), 9},              // keep-alive
      {write_frame(1, 66, float_to_bytes(2.5f)), 8},  // a ratio
      {build_read_frame(1, 66, 2), 9},                // read back
      {build_read_frame(1, 256, 54), 113},            // live block later
      {page_word_frame(1), 8},                        // record page 1
      {build_block_read_frame(1, 6, 274), 553},       // its first records
      {page_word_frame(kPageWordRelease), 8},         // release
  };
  std::vector<QByteArray> replies;
  SimProcess sim;
  // ASSERT macros cannot be used in a function that returns a value. A failed start is recorded
  // and the list comes back empty, which is why callers check for 12 replies before indexing.
  if (!sim.start(QStringList{"--tcp", "0"} + switches)) {
    ADD_FAILURE() << "pqsim did not start";
    return replies;
  }
  LineClient line;
  if (!line.connect_tcp(sim.port())) {
    ADD_FAILURE() << "no connection";
    return replies;
  }
  for (const Request& r : requests) {
    if (pause_ms > 0) QThread::msleep(static_cast<unsigned long>(pause_ms));
    const QByteArray reply = line.transact(r.frame, r.reply, 5000);
    EXPECT_EQ(reply.size(), r.reply) << "request " << replies.size() + 1;
    EXPECT_TRUE(reply_passes_crc(reply)) << "request " << replies.size() + 1;
    replies.push_back(reply);
  }
  EXPECT_EQ(sim.stop(), 0);
  return replies;
}

float live_value(const QByteArray& live_reply, int index) {
  return bytes_to_float(live_reply, index);
}

TEST(PqsimProgram, SameSeedAndSteppedClockGiveTheSameBytes) {
  const QStringList stepped{"--seed", "7", "--step-clock", "250", "--layout", "large"};
  const std::vector<QByteArray> first = pqsim_session(stepped);
  // Twelve pauses of 150 ms add 1.8 s of real time; any reading taken from the real clock would
  // differ from the first session.
  const std::vector<QByteArray> second = pqsim_session(stepped, 150);  // slower, same bytes
  ASSERT_EQ(first.size(), 12u);
  for (std::size_t k = 0; k < first.size(); ++k)
    EXPECT_EQ(first[k].toHex().toStdString(), second[k].toHex().toStdString())
        << "request " << k + 1;

  // The instrument's time: 0 s at the first request, 0.25 s more with each one.
  EXPECT_EQ(live_value(first[0], kIntegrationTime), 0.0f);
  // The clock steps with each request of whatever kind, so the live block at index 8 is at 8 *
  // 0.25 = 2.0 s. Multiples of a quarter are exact in binary, which allows comparing without a
  // tolerance.
  EXPECT_EQ(live_value(first[1], kIntegrationTime), 0.25f);
  EXPECT_EQ(live_value(first[8], kIntegrationTime), 2.0f);
  EXPECT_NE(first[0], first[1]) << "readings still move between reads";

  // Another seed is another instrument.
  const std::vector<QByteArray> other =
      pqsim_session({"--seed", "8", "--step-clock", "250", "--layout", "large"});
  ASSERT_EQ(other.size(), 12u);
  EXPECT_NE(other[0], first[0]);
  // The live block and the stored records are compared separately, so that the seed is seen to
  // reach both.
  EXPECT_NE(other[10], first[10]);

  // Without the switch the live block follows the real clock.
  const std::vector<QByteArray> real = pqsim_session({"--seed", "7", "--layout", "large"}, 20);
  ASSERT_EQ(real.size(), 12u);
  // The session sleeps 20 ms before the second request; 15 ms of that must show in the
  // instrument's time, which is in seconds.
  EXPECT_GT(live_value(real[1], kIntegrationTime), live_value(real[0], kIntegrationTime) + 0.015f);
}

TEST(PqsimProgram, SwitchesAreCheckedAndExplained) {
  struct Case {
    QStringList arguments;
    int exit_code;
    const char* says;
  };
  // Exit code 2 stands for a command line that is refused and 1 for a start that fails with valid
  // switches, such as a log that cannot be opened.
  const Case cases[] = {
      {{"--help"}, 0, "--bad-record"},
      {{}, 2, "either --pty or --tcp"},
      {{"--pty", "--tcp", "0"}, 2, "either --pty or --tcp"},
      {{"--tcp", "0", "--layout", "medium"}, 2, "small or large"},
      {{"--tcp", "0", "--baud", "fast"}, 2, "--baud takes a number"},
      {{"--tcp", "0", "--step-clock", "-5"}, 2, "--step-clock takes a number"},
      {{"--help"}, 0, "--step-clock MS"},
      {{"--tcp", "0", "--drop-every"}, 2, "needs a value"},
      {{"--tcp", "0", "--bad-record", "0"}, 2, "--bad-record"},
      {{"--tcp", "0", "--link", "/tmp/x"}, 2, "--link goes with --pty"},
      {{"--tcp", "0", "--frobnicate"}, 2, "unknown switch"},
      {{"--tcp", "0", "--write-log", "/nonexistent/dir/writes.log"},
       1,
       "cannot open the write log"},
      {{"--help"}, 0, "--write-log FILE"},
      {{"--help"}, 0, "--wrong-address-every N"},
      {{"--tcp", "0", "--wrong-function-every", "0"}, 2, "--wrong-function-every takes a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess p;
    p.start(pqsim_path(), c.arguments);
    // A bad switch that was accepted would leave pqsim serving, and the wait would run out here.
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), c.exit_code);
    // Both output streams are searched together, so a case does not depend on which of them
    // carries the message.
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())
                    .contains(c.says));
  }
}

TEST(PqsimProgram, LinkPathThatIsNotASymlinkIsLeftAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("precious.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  QProcess p;
  p.start(pqsim_path(), {"--pty", "--link", path});
  ASSERT_TRUE(p.waitForFinished(5000));
  // The command line itself is valid, so this is a failed start with code 1, not 2.
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("not a symlink"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me"));

  // A stale symlink from an earlier run is replaced, and SIGINT ends the run as cleanly.
  const QString stale = dir.filePath("stale");
  // The target does not exist, so pqsim has to recognise a dangling link as a symlink in order to
  // replace it.
  ASSERT_TRUE(QFile::link("/dev/pts/nonexistent", stale));
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--link", stale}));
  EXPECT_EQ(QFileInfo(stale).symLinkTarget(), sim.first_line());
  ::kill(static_cast<pid_t>(sim.process().processId()), SIGINT);
  ASSERT_TRUE(sim.process().waitForFinished(5000));
  EXPECT_EQ(sim.process().exitCode(), 0);
  // exists() follows the link and is false for one whose pty has gone; isSymLink() is what would
  // reveal a link left behind.
  EXPECT_FALSE(QFileInfo::exists(stale) || QFileInfo(stale).isSymLink());
}

}  // namespace

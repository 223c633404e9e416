// pqlink scan against pqsim on a pseudo-terminal at address 3, heard only at
// 19200 baud: one line for that instrument and no other, --first ends there,
// nothing found is exit 1 with the program's message, bad arguments exit 2
// before anything is sent.
#include <gtest/gtest.h>

#include <QProcess>

#include "sim/sim_process.h"

namespace pq::test {
namespace {

struct ScanRun {
  int code = -1;
  QString out, err;
};

ScanRun pqlink(const QStringList& args) {
  QProcess p;
  p.start(qEnvironmentVariable("PQ_BIN_DIR") + "/pqlink", args);
  ScanRun r;
  if (!p.waitForFinished(120000)) return r;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TEST(PqlinkScan, OneLinePerInstrumentFoundAndExitCodes) {
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--address", "3", "--baud", "19200", "--strict-baud"}));
  const QStringList line = {"--serial", sim.first_line(), "scan", "--margin", "400"};
  struct Case {
    const char* name;
    QStringList args;
    int code;
    QString out_starts;  // empty: nothing on stdout
    int out_lines;
    const char* err_has;
  };
  const Case cases[] = {
      {"sweep",
       {"--addresses", "1-4", "--bauds", "9600,19200"},
       0,
       "address 3, 19200 baud: 仪表型号:",
       1,
       ""},
      {"first",
       {"--addresses", "3", "--bauds", "19200,9600", "--first"},
       0,
       "address 3, 19200 baud: 仪表型号:",
       1,
       ""},
      {"nothing", {"--addresses", "4-5", "--bauds", "19200"}, 1, "", 0, "未找到仪表！"},
      {"bad range", {"--addresses", "0-5"}, 2, "", 0, "--addresses"},
      {"bad bauds", {"--bauds", "fast"}, 2, "", 0, "--bauds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanRun r = pqlink(line + c.args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), c.out_lines) << r.out.toStdString();
    if (!c.out_starts.isEmpty()) {
      EXPECT_TRUE(r.out.startsWith(c.out_starts)) << r.out.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err_has))) << r.err.toStdString();
  }
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
}  // namespace pq::test

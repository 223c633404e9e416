// Runs one of the built programs (pqlink, pqsim ...) from PQ_BIN_DIR to its
// end and keeps what it said.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace pq::test {

struct ProgramRun {
  int code = -1;  // -1 when it crashed or did not end in time
  QString out;
  QString err;
};

inline ProgramRun run_program(const QString& name, const QStringList& args, int ms = 240000) {
  QProcess p;
  p.start(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/") + name, args);
  const bool ended = p.waitForFinished(ms);
  ProgramRun r;
  r.code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace pq::test

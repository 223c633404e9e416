// Runs the pqsim program for a test: starts it, reads the device path or port
// it prints first, and stops it with SIGTERM.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>

namespace pq::sim::test {

inline QString pqsim_path() { return qEnvironmentVariable("PQ_BIN_DIR") + "/pqsim"; }

class SimProcess {
 public:
  ~SimProcess() { stop(); }

  // Starts pqsim and waits for its first line; false when it did not come.
  bool start(const QStringList& arguments, int timeout_ms = 5000) {
    process_.setProgram(pqsim_path());
    process_.setArguments(arguments);
    process_.start();
    if (!process_.waitForStarted(timeout_ms)) return false;
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(timeout_ms)) return false;
    }
    first_line_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !first_line_.isEmpty();
  }

  QString first_line() const { return first_line_; }
  quint16 port() const { return static_cast<quint16>(first_line_.toUInt()); }

  // SIGTERM, then the exit code (-1 if it did not end by itself).
  int stop(int timeout_ms = 5000) {
    if (process_.state() == QProcess::NotRunning) return exit_code_;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(timeout_ms)) {
      process_.kill();
      process_.waitForFinished(timeout_ms);
      return exit_code_ = -1;
    }
    return exit_code_ = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QString first_line_;
  int exit_code_ = -1;
};

}  // namespace pq::sim::test

// The feed's figures: a run of N polls (a week at 1 s: 604800) pushed by
// `pqlink journal push` to a local InfluxDB 1.x (Debian's influxd on a
// scratch folder): wall time, points per second, pqlink's peak memory, for a
// day's run and for the whole one (flat memory: the two peaks agree), and the
// server's count read back. Run under nice -n 19; one line per figure.
//
//   bench_feed [--polls N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "feed/influx_server.h"
#include "journal/journal.h"

namespace {

void say(const char* what, double value, const char* unit) {
  std::printf("%-44s %12.3f %s\n", what, value, unit);
  std::fflush(stdout);
}

qint64 add_run(pq::journal::Journal& j, int polls, const QDate& day) {
  const QDateTime start(day, QTime(0, 0), Qt::UTC);
  pq::journal::RunStart s{QStringLiteral("patrol"), start, 1, "/dev/ttyUSB0", 9600, {}, "bench"};
  const qint64 run = j.begin_run(s);
  std::vector<double> v(27);
  for (int i = 0; i < polls; ++i) {
    for (int k = 0; k < 27; ++k) v[static_cast<std::size_t>(k)] = 230.0 + k + (i % 977) * 0.01;
    if (i % 5000 == 4999)
      j.append_gap(run, start.addSecs(i));
    else
      j.append_poll(run, start.addSecs(i), v);
  }
  j.end_run(run, true, start.addSecs(polls));
  return run;
}

// CPU seconds (user + system) process `pid` used so far.
double cpu_of(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(')').value(1).trimmed().split(' ');
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

double pqlink_cpu = 0;

// pqlink pushing `run`: wall seconds and peak resident MB.
std::pair<double, double> push(const QString& journal, qint64 run, const QString& url) {
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) {
    const QByteArray program = qEnvironmentVariable("PQ_BIN_DIR").toLocal8Bit() + "/pqlink";
    const QByteArray j = journal.toLocal8Bit(), r = QByteArray::number(run), u = url.toLocal8Bit();
    execl(program.constData(), "pqlink", "--journal", j.constData(), "journal", "push", "--influx",
          u.constData(), "--db", "bench", "--run", r.constData(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("(pqlink failed)\n");
  pqlink_cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return {t.elapsed() / 1000.0, usage.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("PQ_BIN_DIR"))
    qputenv("PQ_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  int polls = 604800;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--polls")) polls = args[i + 1].toInt();
  if (pq::test::influxd_program().isEmpty()) {
    std::printf("influxd is not installed (Debian: influxdb)\n");
    return 1;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  qint64 day = 0, week = 0;
  {
    QElapsedTimer t;
    t.start();
    auto j = pq::journal::Journal::open(path, nullptr, nullptr);
    // Apart in time: the same instrument's series, no point shared.
    day = add_run(*j, 86400, QDate(2025, 12, 1));
    week = add_run(*j, polls, QDate(2026, 1, 5));
    say("journal written", t.elapsed() / 1000.0, "s");
  }
  pq::test::InfluxServer server;
  if (!server.start()) {
    std::printf("influxd did not start\n");
    return 1;
  }
  server.query(QStringLiteral("CREATE DATABASE bench"));
  double server_cpu = cpu_of(server.pid());
  const auto [day_s, day_mb] = push(path, day, server.url());
  say("a day (86400 polls): push", day_s, "s");
  say("a day: pqlink's CPU", pqlink_cpu, "s");
  say("a day: influxd's CPU", cpu_of(server.pid()) - server_cpu, "s");
  say("a day: pqlink's peak memory", day_mb, "MB");
  server_cpu = cpu_of(server.pid());
  const auto [week_s, week_mb] = push(path, week, server.url());
  say("the run: push", week_s, "s");
  say("the run: pqlink's CPU", pqlink_cpu, "s");
  say("the run: influxd's CPU", cpu_of(server.pid()) - server_cpu, "s");
  say("the run: points per second", polls / week_s, "points/s");
  say("the run: pqlink's peak memory", week_mb, "MB");
  const qint64 stored =
      server.row(QStringLiteral("SELECT count(voltage) FROM pq"), QStringLiteral("bench"))
          .at(1)
          .toInteger() +
      server.row(QStringLiteral("SELECT count(missed) FROM pq_gap"), QStringLiteral("bench"))
          .at(1)
          .toInteger();
  say("points the server holds (both runs)", static_cast<double>(stored), "points");
  say("points the journal holds (both runs)", 86400.0 + polls, "points");
  return 0;
}

// The measurement journal's figures: bytes per poll and appends per second
// (a commit per poll, as a patrol writes), a week of polls (604800) exported
// to .xlsx and .csv (time, peak memory of the exporting process), a week's
// trend read as the journal window reads it, and pqlink's patrol rate
// against pqsim on a pseudo-terminal at 115200 baud with and without the
// journal. Run under nice -n 19; prints one line per figure.
//
//   bench_journal [--polls N] [--patrol-polls N] [--no-export] [--no-patrol]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "journal/journal.h"
#include "live/patrol_journal.h"
#include "run_export/run_export.h"

namespace {

using pq::journal::Journal;

void say(const char* what, double value, const char* unit) {
  std::printf("%-44s %12.3f %s\n", what, value, unit);
  std::fflush(stdout);
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `work` in a child process: its time and its peak resident memory.
std::pair<double, double> in_child(const std::function<bool()>& work) {
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("(the child failed)\n");
  std::printf("  (child CPU %.3f s)\n",
              usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  return {t.elapsed() / 1000.0, usage.ru_maxrss / 1024.0};
}

double patrol_seconds(const QString& bin, const QString& device, const QStringList& journal,
                      int polls, const QString& out) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(bin + QStringLiteral("/pqlink"),
          QStringList{"--serial", device} + journal +
              QStringList{"patrol", "--count", QString::number(polls), "--export", out});
  p.waitForFinished(-1);
  if (p.exitCode() != 0) std::printf("(pqlink failed: %s)\n", p.readAllStandardError().constData());
  return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int polls = 604800;
  int patrol_polls = 2000;
  const QStringList args = app.arguments();
  const bool exports = !args.contains(QStringLiteral("--no-export"));
  const bool patrol = !args.contains(QStringLiteral("--no-patrol"));
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--polls")) polls = args[i + 1].toInt();
    if (args[i] == QLatin1String("--patrol-polls")) patrol_polls = args[i + 1].toInt();
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));

  // ---- a week of polls, a commit each
  qint64 run = 0;
  {
    QString note, error;
    auto j = Journal::open(path, &note, &error);
    const QDateTime start(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
    run = j->begin_run({pq::live::kPatrolRun, start, 1, "/dev/ttyUSB0", 9600, {}, "bench"});
    std::vector<double> v(27);
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpu_seconds();
    for (int i = 0; i < polls; ++i) {
      for (int k = 0; k < 27; ++k) v[static_cast<std::size_t>(k)] = 230.0 + k + (i % 977) * 0.01;
      if (i % 5000 == 4999)
        j->append_gap(run, start.addSecs(i));
      else
        j->append_poll(run, start.addSecs(i), v);
    }
    const double seconds = t.elapsed() / 1000.0;
    const double cpu = cpu_seconds() - cpu0;
    j->end_run(run, true, start.addSecs(polls));
    say("appends per second (a commit each), wall", polls / seconds, "polls/s");
    say("appends per CPU second (user + system)", polls / cpu, "polls/s");
  }
  {
    // Checkpointed into the main file on close.
    const qint64 bytes = QFileInfo(path).size();
    say("journal file", bytes / 1048576.0, "MB");
    say("bytes per poll", static_cast<double>(bytes) / polls, "bytes");
  }

  // ---- the trend of the week, as the window opens it
  {
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpu_seconds();
    QString note, error;
    auto j = Journal::open(path, &note, &error);
    const auto runs = j->runs();
    const auto& r = runs.back();
    const auto bands = j->decimate(r.id, 0, r.first_ms, r.last_ms + 1, 1200);
    say("open + list + week's trend (1200 columns)", t.elapsed() / 1000.0, "s");
    say("  the same, CPU (user + system)", cpu_seconds() - cpu0, "s");
    (void)bands;
  }

  // ---- the week exported
  for (const char* name : {"week.csv", "week.xlsx"}) {
    if (!exports) break;
    const QString out = dir.filePath(QString::fromLatin1(name));
    const auto [seconds, mb] = in_child([&] {
      QString note, error;
      auto j = Journal::open(path, &note, &error);
      const auto summary = j->run(run);
      return pq::run_export::export_run(*j, *summary, out, pq::file_type_for_path(out), &error);
    });
    const QString label = QStringLiteral("export %1: time").arg(QString::fromLatin1(name));
    say(label.toUtf8().constData(), seconds, "s");
    say(QStringLiteral("export %1: peak memory")
            .arg(QString::fromLatin1(name))
            .toUtf8()
            .constData(),
        mb, "MB");
    say(QStringLiteral("export %1: file").arg(QString::fromLatin1(name)).toUtf8().constData(),
        QFileInfo(out).size() / 1048576.0, "MB");
  }

  // ---- patrol rate against pqsim at 115200 baud, with and without the journal
  const QString bin = QCoreApplication::applicationDirPath();
  QProcess sim;
  if (patrol) sim.start(bin + QStringLiteral("/pqsim"), {"--pty", "--baud", "115200"});
  if (patrol && sim.waitForReadyRead(5000)) {
    const QString device = QString::fromUtf8(sim.readLine()).trimmed();
    const QString out = dir.filePath(QStringLiteral("patrol.csv"));
    const QString patrol_journal = dir.filePath(QStringLiteral("patrol.sqlite"));
    double without = 1e9, with = 1e9;
    for (int round = 0; round < 3; ++round) {
      without = std::min(without, patrol_seconds(bin, device, {"--no-journal"}, patrol_polls, out));
      with = std::min(
          with, patrol_seconds(bin, device, {"--journal", patrol_journal}, patrol_polls, out));
    }
    say("patrol rate without the journal", patrol_polls / without, "polls/s");
    say("patrol rate with the journal", patrol_polls / with, "polls/s");
    say("ratio with / without", without / with, "");
    sim.terminate();
    sim.waitForFinished(5000);
  }
  return 0;
}

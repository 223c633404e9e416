// A program that shares a journal, for the tests of programs sharing one:
// journal_opener PATH [--hold]. Waits for a line on stdin ("go"), so that
// several start together; opens the journal, records a run of three polls
// and prints "run ID". With --hold it says so and keeps the run live until
// the next line (or the end of stdin), then ends it. Exit 0 when the journal
// opened without a word, 1 (its words on stderr) otherwise.
#include <QDateTime>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "live/patrol_journal.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool hold = argc > 2 && std::string(argv[2]) == "--hold";
  std::string line;
  std::getline(std::cin, line);
  QString note, error;
  auto j = pq::journal::Journal::open(QString::fromLocal8Bit(argv[1]), &note, &error);
  if (!j) {
    std::cerr << error.toStdString() << std::endl;
    return 1;
  }
  const QDateTime start = QDateTime::currentDateTime();
  const qint64 run = j->begin_run({pq::live::kPatrolRun,
                                   start,
                                   1,
                                   QStringLiteral("/dev/ttyS9"),
                                   9600,
                                   {},
                                   QStringLiteral("journal_opener")});
  for (int i = 0; i < 3; ++i) j->append_poll(run, start.addSecs(i), std::vector<double>(27, i));
  std::cout << "run " << run << std::endl;
  if (hold) std::getline(std::cin, line);
  j->end_run(run, true, start.addSecs(3));
  if (!note.isEmpty()) {
    std::cerr << note.toStdString() << std::endl;
    return 1;
  }
  return run > 0 ? 0 : 1;
}

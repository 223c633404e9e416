// Rewrites one file for ever, as the program would save it, until it is
// killed: version 1, 2, 3, ... of a workbook (.vts, .xls, .xlsx) or of a
// params file. After each save it prints "<version> <microseconds>".
// Usage: crash_safe_writer vts|xls|xlsx|params PATH
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "tests/platform/core/crash_safe_content.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: crash_safe_writer vts|xls|xlsx|params PATH\n", stderr);
    return 2;
  }
  const QString kind = QString::fromLatin1(argv[1]);
  const QString path = QString::fromLocal8Bit(argv[2]);
  for (int version = 1;; ++version) {
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!pq_test::save_version(kind, path, version, &error)) {
      std::fprintf(stderr, "crash_safe_writer: %s\n", qPrintable(error));
      return 1;
    }
    std::printf("%d %lld\n", version, static_cast<long long>(timer.nsecsElapsed() / 1000));
    std::fflush(stdout);
  }
}

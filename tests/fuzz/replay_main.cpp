// Replays the kept inputs of every fuzz target through the same entries the
// fuzzers call: the seed corpus and each input that once broke a parser.
// Usage: fuzz_replay DIR (the folder holding corpus/ and regressions/).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "tests/fuzz/fuzz_entries.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: fuzz_replay DIR\n", stderr);
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  int missing = 0;
  for (const pq::fuzz::Target& target : pq::fuzz::kTargets) {
    int replayed[2] = {0, 0};
    const char* kinds[2] = {"corpus", "regressions"};
    for (int k = 0; k < 2; ++k) {
      const QDir dir(root.filePath(QStringLiteral("%1/%2").arg(kinds[k], target.name)));
      for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
          std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
          return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s %s\n", target.name, qPrintable(file.fileName()));
        target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()));
        ++replayed[k];
      }
    }
    std::printf("%-8s %4d seeds, %3d regression inputs\n", target.name, replayed[0], replayed[1]);
    if (replayed[0] == 0) ++missing;
  }
  if (missing) std::fprintf(stderr, "%d targets without a seed corpus\n", missing);
  return missing ? 1 : 0;
}

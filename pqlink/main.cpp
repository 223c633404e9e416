#include <QCoreApplication>
#include <QTextStream>

#include "pq_build_info.h"
#include "pqlink/cli.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  if (app.arguments().mid(1) == QStringList{QStringLiteral("--version")}) {
    out << "pqlink " PQ_VERSION << Qt::endl;
    return 0;
  }
  return pq::run_pqlink(app.arguments().mid(1), out, err);
}

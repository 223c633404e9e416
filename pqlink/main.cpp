#include <QCoreApplication>
#include <QTextStream>

#include "pqlink/cli.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return pq::run_pqlink(app.arguments().mid(1), out, err);
}

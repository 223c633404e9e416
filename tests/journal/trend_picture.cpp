// Draws the README's picture of the journal window's trend:
//   trend_picture OUT.png
// A week's patrol (tests/journal/week_run.h) zoomed to the hour of its sag,
// voltage and current shown, the cursors either side of the sag and their
// statistics below, grabbed offscreen.
#include <QApplication>
#include <QVBoxLayout>
#include <cstdio>

#include "journal/week_run.h"
#include "journal_window/trend_tools.h"
#include "journal_window/trend_view.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: trend_picture OUT.png\n");
    return 2;
  }
  QString error;
  pq::test::WeekRun week;
  const auto journal = pq::test::open_week(&week, &error);
  if (!journal) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* view = new pq::journal_window::TrendView(&host);
  auto* tools = new pq::journal_window::TrendTools(view, &host);
  layout->addWidget(view, 1);
  layout->addWidget(tools);
  host.resize(1000, 620);
  host.show();
  QApplication::processEvents();
  view->show_run(journal.get(), journal->run(week.run), 0);
  view->set_values({0, 1});
  view->zoom_to(week.sag_ms - 5 * 60000, week.sag_ms + 5 * 60000);
  view->set_cursor(0, week.sag_ms - 60000);
  view->set_cursor(1, week.sag_ms + 90000);
  QApplication::processEvents();
  if (!host.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

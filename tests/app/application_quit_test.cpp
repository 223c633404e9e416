// The application asked to quit while the main window is open (as the
// platform does): the main window saves its settings and lets itself be
// closed, so the event loop ends. In its own program: it ends the loop.
#include <QTimer>

#include "main_window_fixture.h"

namespace pq::test {
namespace {

TEST_F(MainWindowTest, QuittingTheApplicationRunsTheShutDownAndEndsTheLoop) {
  app::frm_main& w = open(LiveInstrument().make());
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  // Only there so that a refused close fails the test instead of hanging it.
  QTimer::singleShot(120000, [] { QCoreApplication::exit(3); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(QFile::exists(dir_.filePath("para.vts")));
}

}  // namespace
}  // namespace pq::test

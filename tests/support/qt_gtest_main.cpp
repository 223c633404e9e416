// Runs the gtest suite inside a Qt application object, so that tests can use
// timers, sockets and (for window tests) real widgets on the offscreen platform.
#include <gtest/gtest.h>

#ifdef PQ_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef PQ_TEST_GUI
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  App app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

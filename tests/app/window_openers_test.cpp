// The main window's buttons open the other windows: the parameter window
// modal, the harmonics and records windows once each; "退出" closes them
// all, the newest first.
#include "app/window_openers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "session/session.h"
#include "sim/sim_peer.h"

namespace pq::test {
namespace {

template <typename W = QWidget>
QList<W*> shown(const char* object_name) {
  QList<W*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(object_name) && w->isVisible())
      if (auto* typed = qobject_cast<W*>(w)) out << typed;
  return out;
}

// A main window over the in-process instrument, its settings in `dir`.
app::MainOptions main_options(const QTemporaryDir& dir) {
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  options.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  options.peer = std::make_shared<sim::SimPeer>();
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  return options;
}

TEST(WindowOpeners, ButtonsOpenTheWindowsAndQuitClosesThem) {
  QTemporaryDir dir;
  const app::MainOptions options = main_options(dir);
  app::Session session(options);
  app::frm_main main_window(session, options);
  main_window.set_window_openers(app::make_window_openers(session, &main_window));
  main_window.show();
  auto press = [&](const char* name) {
    auto* button = main_window.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  };

  press("CurtButton2");
  const QList<QWidget*> parameters = shown("frm_qt");
  ASSERT_EQ(parameters.size(), 1);
  EXPECT_EQ(parameters[0]->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(session.opened_windows(), std::vector<QWidget*>{parameters[0]});
  QPointer<QWidget> parameter_window = parameters[0];
  parameter_window->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return parameter_window.isNull(); }, 30000));

  press("Command1(5)");
  press("Command1(5)");  // the open window comes to the front, no second one
  const QList<QWidget*> harmonics = shown("frm_xb");
  ASSERT_EQ(harmonics.size(), 1);
  EXPECT_TRUE(harmonics[0]->isMaximized() ||
              harmonics[0]->windowState().testFlag(Qt::WindowMaximized));
  // Hidden in the main window, but wired as designed.
  EXPECT_FALSE(main_window.findChild<QPushButton*>("Command1(3)")->isVisible());
  press("Command1(3)");
  const QList<QWidget*> records = shown("frm_data");
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(session.opened_windows(), (std::vector<QWidget*>{harmonics[0], records[0]}));

  QPointer<QWidget> harmonics_window = harmonics[0];
  QPointer<QWidget> records_window = records[0];
  press("Command1(4)");  // "退出"
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return harmonics_window.isNull() && records_window.isNull(); }, 30000));
  EXPECT_FALSE(main_window.isVisible());
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("para.vts"))));
}

// A window beyond the designed ones gets its button below "退出" once it has
// an opener; the others stay hidden.
TEST(WindowOpeners, ToolButtonsShowForWindowsWithAnOpener) {
  QTemporaryDir dir;
  const app::MainOptions options = main_options(dir);
  app::Session session(options);
  app::frm_main main_window(session, options);
  app::WindowRegistry openers;
  int opened = 0;
  for (const app::ToolWindow& tool : app::tool_windows()) {
    app::WindowRegistry::Opener opener;
    if (tool.name == app::kTrafficWindow)
      opener = [&]() -> QWidget* {
        ++opened;
        return nullptr;
      };
    openers.add_tool(tool, opener);
  }
  main_window.set_window_openers(std::move(openers));
  main_window.show();

  for (const app::ToolWindow& tool : app::tool_windows()) {
    auto* button = main_window.findChild<QPushButton*>(tool.object_name);
    ASSERT_NE(button, nullptr) << tool.object_name.toStdString();
    EXPECT_EQ(button->accessibleName(), tool.caption);
    EXPECT_EQ(button->isVisible(), tool.name == app::kTrafficWindow)
        << tool.object_name.toStdString();
  }
  main_window.findChild<QPushButton*>(QStringLiteral("cmdTraffic"))->click();
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace pq::test

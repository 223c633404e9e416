// The display check at start, on the screen Qt reports: silent at 96 dots
// per inch whatever the desktop font (a Chinese locale with the CJK fonts
// makes the default font's cell 17 px high), a warning above 96. The ctest
// entries run this under a zh_CN locale, and on an X display of 120 dpi that
// Qt does not scale for (where Qt scales, it reports 96 and the window is
// drawn as laid out).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "session/session.h"
#include "widgets/window_fonts.h"

namespace pq::test {
namespace {

TEST(DisplayCheck, WarnsOnlyAboveNinetySixDotsPerInch) {
  install_font_fallbacks();
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  const bool scaled = qEnvironmentVariableIsSet("PQ_EXPECT_SCALED_DISPLAY");
  if (scaled)
    ASSERT_GT(dpi, 96.0);
  else
    ASSERT_EQ(dpi, 96.0);
  // The old test compared this with 16 px and warned on every such desktop.
  RecordProperty("font_cell_height", QFontMetrics(QApplication::font()).height());

  QTemporaryDir dir;
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  options.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  options.quit_application = false;
  app::Session session(options);
  app::frm_main window(session, options);
  QStringList shown;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w)) shown << box->text();
  if (scaled)
    EXPECT_EQ(shown, QStringList{"请将显示设置为小字体(96dpi)!,避免显示不正确！"});
  else
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

}  // namespace
}  // namespace pq::test

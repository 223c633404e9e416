// Under English, no text of the main window or of a window it opens holds a
// Chinese character; the catalogue is the one built into the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "app/window_openers.h"
#include "session/session.h"
#include "session/settings_workbook.h"
#include "sim/sim_peer.h"
#include "translations/language.h"
#include "translations/visible_texts.h"

namespace pq::test {
namespace {

// Builds a start that touches nothing outside the test: a settings file in the test's own folder,
// an empty port list, a simulated peer and a fixed 96 dpi. Callers declare dir before the session
// and the window, so the folder is removed only after both are destroyed.
app::MainOptions main_options(const QTemporaryDir& dir) {
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  options.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  options.peer = std::make_shared<sim::SimPeer>();
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  return options;
}

// Window names, printed as text by the test's reports.
struct WindowName : QString {
  using QString::QString;
  // Inheriting QString's constructors leaves out its copy constructor, so a plain QString becomes
  // a WindowName only through this one. It must stay implicit for that conversion to work unasked.
  WindowName(const QString& name) : QString(name) {}
  friend void PrintTo(const WindowName& name, std::ostream* out) { *out << name.toStdString(); }
};

class EnglishWindows : public ::testing::TestWithParam<WindowName> {
 protected:
  static void SetUpTestSuite() {
    // The plain tests and the instantiated ones form two suites, EnglishWindows and
    // EveryWindow/EnglishWindows, so this function can run twice in a process. The static installs
    // the language once and keeps the result for the second check.
    static const bool installed = i18n::install_language(i18n::Language::English);
    ASSERT_TRUE(installed);
  }
};

std::string joined(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

TEST_F(EnglishWindows, MainWindowHasNoChineseText) {
  QTemporaryDir dir;
  const app::MainOptions options = main_options(dir);
  app::Session session(options);
  app::frm_main window(session, options);
  window.set_window_openers(app::make_window_openers(session, &window));
  window.show();
  const QStringList texts = visible_texts(&window);
  // Guards the next check: a window whose texts were not collected would hold no Chinese either.
  EXPECT_GT(texts.size(), 50);
  const QStringList chinese = cjk_texts(&window);
  EXPECT_TRUE(chinese.isEmpty()) << joined(chinese);
  window.shutdown();
}

TEST_P(EnglishWindows, OpenedWindowHasNoChineseText) {
  QTemporaryDir dir;
  const app::MainOptions options = main_options(dir);
  app::Session session(options);
  app::frm_main window(session, options);
  const app::WindowRegistry openers = app::make_window_openers(session, &window);
  window.set_window_openers(openers);
  window.show();
  // Opened by name through the same registry that the main window was given.
  QWidget* opened = openers.open(GetParam(), session);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(visible_texts(opened).isEmpty());
  const QStringList chinese = cjk_texts(opened);
  EXPECT_TRUE(chinese.isEmpty()) << joined(chinese);
  window.shutdown();
}

// The name function turns each window's name into a part of the test's name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryWindow, EnglishWindows,
                         ::testing::Values(app::kParametersWindow, app::kHarmonicsWindow,
                                           app::kRecordsWindow, app::kTrafficWindow,
                                           app::kJournalWindow, app::kSearchWindow,
                                           app::kBusWindow),
                         [](const auto& info) { return info.param.toStdString(); });

// The choice in the main window is kept in the settings and said to apply at
// the next start when it differs from this start's language.
TEST_F(EnglishWindows, LanguageChoiceIsKeptForTheNextStart) {
  QTemporaryDir dir;
  const app::MainOptions options = main_options(dir);
  app::Session session(options);
  app::frm_main window(session, options);
  window.show();
  auto* box = window.findChild<QComboBox*>(QStringLiteral("cboLanguage"));
  ASSERT_NE(box, nullptr);
  auto* note = window.findChild<QWidget*>(QStringLiteral("lblLanguageNote"));
  ASSERT_NE(note, nullptr);
  // isVisible() is true only if the parents are shown too, so the checks on the note need the
  // show() above.
  EXPECT_FALSE(note->isVisible());
  // Entries are found by language code, since captions may be translated. This start runs in
  // English, so "zh" brings the note up and going back to "en" hides it again.
  box->setCurrentIndex(box->findData(QStringLiteral("zh")));
  EXPECT_EQ(session.window_setting(app::kRowLanguage), QStringLiteral("zh"));
  EXPECT_TRUE(note->isVisible());
  box->setCurrentIndex(box->findData(QStringLiteral("en")));
  EXPECT_EQ(session.window_setting(app::kRowLanguage), QStringLiteral("en"));
  EXPECT_FALSE(note->isVisible());
  window.shutdown();
}

}  // namespace
}  // namespace pq::test

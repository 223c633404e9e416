// Drives pqdesk's main window as a user would (controls found by their
// names), against whatever instrument the settings file's port leads to,
// then writes PNGs of the main window and the wait dialog.
//   pqdesk_screenshots --settings FILE --out FOLDER [--patrol-ms MS] [--polls N]
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/frm_main.h"
#include "app/session.h"
#include "widgets/frm_press.h"
#include "widgets/window_fonts.h"

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
  const int at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

template <typename W>
W* control(QWidget* window, const char* name) {
  W* w = window->findChild<W*>(QString::fromUtf8(name));
  if (!w) {
    std::fprintf(stderr, "pqdesk_screenshots: no control %s\n", name);
    std::exit(1);
  }
  return w;
}

bool wait_until(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

bool save(QWidget* widget, const QString& path) {
  const bool ok = widget->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pqdesk"));
  pq::install_font_fallbacks();
  const QStringList args = QApplication::arguments();
  const QString out = option(args, QStringLiteral("--out"), QStringLiteral("docs"));
  const int patrol_ms = option(args, QStringLiteral("--patrol-ms"), QStringLiteral("3000")).toInt();
  const int polls = option(args, QStringLiteral("--polls"), QStringLiteral("2")).toInt();
  QDir().mkpath(out);

  pq::app::MainOptions options;
  options.settings_path = option(args, QStringLiteral("--settings"));
  options.quit_application = false;
  options.logical_dpi = [] { return 96.0; };  // no display message in the pictures
  pq::app::Session session(options);
  pq::app::frm_main window(session, options);
  window.setWindowTitle(QStringLiteral("pqdesk"));
  window.setGeometry(QApplication::primaryScreen()->availableGeometry());
  window.show();
  QTest::qWait(300);

  auto* poll = control<QPushButton>(&window, "Command1(0)");
  auto* patrol = control<QCheckBox>(&window, "Check1");
  auto idle = [&] { return !window.link().busy() && poll->isEnabled(); };

  // A short patrol draws the trend, then a few single polls.
  poll->click();
  QTest::qWait(patrol_ms);
  poll->click();
  wait_until(idle, 30000);
  patrol->click();
  for (int i = 0; i < polls; ++i) {
    poll->click();
    QTest::qWait(50);
    wait_until(idle, 30000);
  }
  QTest::qWait(300);

  int failures = 0;
  if (window.log_row() < 2) {
    std::fprintf(stderr, "pqdesk_screenshots: no poll succeeded\n");
    ++failures;
  }
  failures += !save(&window, QDir(out).filePath(QStringLiteral("main-window.png")));
  if (pq::frm_press* press = window.wait_dialog().dialog())
    failures += !save(press, QDir(out).filePath(QStringLiteral("wait-dialog.png")));
  else
    ++failures;
  return failures == 0 ? 0 : 1;
}

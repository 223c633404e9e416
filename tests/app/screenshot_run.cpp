// Drives pqdesk's main window as a user would (controls found by their
// names), against whatever instrument the settings file's port leads to,
// then writes PNGs of the main window and the wait dialog. Then it opens the
// parameter, harmonics and records windows through the main window's
// buttons, runs each one's work ("召测", the acquisition, the download),
// answers its message boxes and writes a PNG of the filled window. The
// traffic window watches all of it; the search sweeps a few addresses after
// the polls, and the measurement journal shows the patrol at the end.
//   pqdesk_screenshots --settings FILE --out FOLDER [--patrol-ms MS] [--polls N]
//                      [--sequence-ms MS] [--lang zh|en]
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/frm_main.h"
#include "app/window_openers.h"
#include "journal/journal.h"
#include "journal_window/frm_journal.h"
#include "platform/grid/spreadsheet_grid.h"
#include "records/frm_data.h"
#include "session/session.h"
#include "translations/language.h"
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
    std::fprintf(stderr, "pqdesk_screenshots: no control %s in %s\n", name,
                 qPrintable(window->objectName()));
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

// The window shown with this objectName (the windows the buttons open are
// top-level windows of their own).
QWidget* shown_window(const char* object_name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(object_name) && w->isVisible()) return w;
  return nullptr;
}

QMessageBox* open_message_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

// Answers the running sequence's message boxes as a user wanting the picture
// would: OK to a question (the download's time estimate) and to the closing
// message, Retry to a failed read a few times, then Cancel. Returns once the
// session is idle with no box open, with the texts shown (the closing message
// last); false on time-out.
bool answer_until_idle(pq::app::Session& session, int ms, QStringList* texts) {
  constexpr int kRetries = 3;
  int retries = 0;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QPointer<QMessageBox> box;
    const bool event = wait_until(
        [&] {
          box = open_message_box();
          return box || !session.busy();
        },
        int(std::max<qint64>(ms - clock.elapsed(), 0)));
    if (!event) return false;
    if (!box) return true;
    *texts << box->text();
    std::printf("  message: %s\n", qPrintable(box->text()));
    QAbstractButton* answer = box->button(QMessageBox::Ok);
    if (!answer && retries++ < kRetries) answer = box->button(QMessageBox::Retry);
    if (!answer) answer = box->button(QMessageBox::Cancel);
    if (!answer) return false;
    answer->click();
    if (!wait_until([&] { return !box || !box->isVisible(); }, 10000)) return false;
  }
}

// Without a window manager a maximized window keeps its first size: it is
// given the screen's working area, as the window manager would.
void fill_screen(QWidget* window) {
  if (window->windowState().testFlag(Qt::WindowMaximized))
    window->setGeometry(window->screen()->availableGeometry());
}

struct WindowRun {
  const char* opener;       // the main window's button
  const char* window_name;  // the window's objectName
  const char* start;        // its button that starts the work
  const char* exit;         // its "退出"
  QString picture;
  // Called once the window is open, before the work starts.
  std::function<void(QWidget* window)> opened = {};
  // Whether the closing message and the window say the work succeeded.
  std::function<bool(QWidget* window, const QString& closing)> succeeded;
  // Called once the work has ended, before the picture.
  std::function<void(QWidget* window)> ended = {};
};

// Opens a window through the main window, runs its work, pictures it and
// closes it. Returns the number of failures.
int picture_window(pq::app::frm_main& main_window, const WindowRun& run, const QString& out,
                   int sequence_ms) {
  std::printf("%s\n", run.window_name);
  control<QPushButton>(&main_window, run.opener)->click();
  QPointer<QWidget> window;
  if (!wait_until([&] { return (window = shown_window(run.window_name)) != nullptr; }, 10000)) {
    std::fprintf(stderr, "pqdesk_screenshots: %s did not open\n", run.window_name);
    return 1;
  }
  fill_screen(window);
  if (!QTest::qWaitForWindowExposed(window, 30000)) {
    std::fprintf(stderr, "pqdesk_screenshots: %s is not shown\n", run.window_name);
    return 1;
  }
  if (run.opened) run.opened(window);

  auto* start = control<QAbstractButton>(window, run.start);
  if (!wait_until([&] { return start->isEnabled(); }, 30000)) {
    std::fprintf(stderr, "pqdesk_screenshots: %s stays disabled\n", run.start);
    return 1;
  }
  int failures = 0;
  start->click();
  QStringList texts;
  if (!answer_until_idle(main_window.session(), sequence_ms, &texts)) {
    std::fprintf(stderr, "pqdesk_screenshots: %s did not finish\n", run.window_name);
    ++failures;
  } else if (texts.isEmpty() || !run.succeeded(window, texts.last())) {
    std::fprintf(stderr, "pqdesk_screenshots: %s did not succeed\n", run.window_name);
    ++failures;
  }
  if (run.ended) run.ended(window);
  QTest::qWait(300);  // the last rows and the charts drawn
  failures += !save(window, QDir(out).filePath(run.picture));

  auto* exit = control<QAbstractButton>(window, run.exit);
  wait_until([&] { return exit->isEnabled(); }, 30000);
  exit->click();
  if (!wait_until([&] { return window.isNull(); }, 30000)) {
    std::fprintf(stderr, "pqdesk_screenshots: %s did not close\n", run.window_name);
    ++failures;
    window->deleteLater();
  }
  return failures;
}

// Writes the picture of the shown window `name` and closes it.
int picture_and_close(const char* name, const QString& out, const QString& picture) {
  QWidget* window = shown_window(name);
  if (!window) {
    std::fprintf(stderr, "pqdesk_screenshots: %s is not open\n", name);
    return 1;
  }
  fill_screen(window);
  QTest::qWait(500);  // laid out and drawn at its size
  const int failures = !save(window, QDir(out).filePath(picture));
  window->close();
  return failures;
}

// "搜索仪表": a sweep of the first addresses at the line's baud rate.
int picture_search(pq::app::frm_main& main_window, const QString& out, int sequence_ms) {
  std::printf("frm_search\n");
  control<QPushButton>(&main_window, "cmdSearch")->click();
  QWidget* search = nullptr;
  if (!wait_until([&] { return (search = shown_window("frm_search")) != nullptr; }, 10000)) {
    std::fprintf(stderr, "pqdesk_screenshots: frm_search did not open\n");
    return 1;
  }
  control<QLineEdit>(search, "txtAddresses")->setText(QStringLiteral("1-8"));
  control<QLineEdit>(search, "txtBauds")
      ->setText(QString::number(main_window.session().link_settings().baud));
  control<QPushButton>(search, "cmdStart")->click();
  QStringList texts;
  if (!answer_until_idle(main_window.session(), sequence_ms, &texts)) return 1;
  return picture_and_close("frm_search", out, QStringLiteral("search-window.png"));
}

// "测量日志": the runs kept so far, the patrol's trend chosen.
int picture_journal(pq::app::frm_main& main_window, const QString& out) {
  std::printf("frm_journal\n");
  control<QPushButton>(&main_window, "cmdJournal")->click();
  pq::journal_window::frm_journal* journal = nullptr;
  if (!wait_until(
          [&] {
            return (journal = qobject_cast<pq::journal_window::frm_journal*>(
                        shown_window("frm_journal"))) != nullptr;
          },
          10000)) {
    std::fprintf(stderr, "pqdesk_screenshots: frm_journal did not open\n");
    return 1;
  }
  QTableWidget* runs = journal->run_list();
  for (int row = 0; row < runs->rowCount(); ++row)
    if (runs->item(row, 1) &&
        runs->item(row, 1)->text() == QCoreApplication::translate("pq::journal_window", "巡检")) {
      journal->show_run(runs->item(row, 0)->text().toLongLong());
      break;
    }
  if (!journal->chosen_run()) {
    std::fprintf(stderr, "pqdesk_screenshots: the journal holds no patrol\n");
    return 1;
  }
  return picture_and_close("frm_journal", out, QStringLiteral("journal-window.png"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pqdesk"));
  pq::install_font_fallbacks();
  QStringList args = QApplication::arguments();
  pq::i18n::install_language(
      pq::i18n::take_language_option(args).value_or(pq::i18n::Language::Chinese));
  const QString out = option(args, QStringLiteral("--out"), QStringLiteral("docs"));
  const int patrol_ms = option(args, QStringLiteral("--patrol-ms"), QStringLiteral("3000")).toInt();
  const int polls = option(args, QStringLiteral("--polls"), QStringLiteral("2")).toInt();
  const int sequence_ms =
      option(args, QStringLiteral("--sequence-ms"), QStringLiteral("180000")).toInt();
  QDir().mkpath(out);

  pq::app::MainOptions options;
  options.settings_path = option(args, QStringLiteral("--settings"));
  options.quit_application = false;
  options.logical_dpi = [] { return 96.0; };  // no display message in the pictures
  options.journal_path = pq::journal::default_journal_path();
  pq::app::Session session(options);
  pq::app::frm_main window(session, options);
  window.set_window_openers(pq::app::make_window_openers(session, &window));
  window.setWindowTitle(QStringLiteral("pqdesk"));
  window.setGeometry(QApplication::primaryScreen()->availableGeometry());
  window.show();
  QTest::qWait(300);

  auto* poll = control<QPushButton>(&window, "Command1(0)");
  auto* patrol = control<QCheckBox>(&window, "Check1");
  auto idle = [&] { return !window.session().busy() && poll->isEnabled(); };

  // The traffic window takes in every frame from here on.
  control<QPushButton>(&window, "cmdTraffic")->click();
  wait_until([] { return shown_window("frm_traffic") != nullptr; }, 10000);
  window.activateWindow();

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

  // Before any window moves the instrument off its parameter page, where the
  // probe finds the model and version.
  failures += picture_search(window, out, sequence_ms);

  // "仪表设置": "全选", then "召测" reads every row; the identity below.
  const WindowRun parameters{
      .opener = "CurtButton2",
      .window_name = "frm_qt",
      .start = "CurtButton1(0)",
      .exit = "CurtButton2",
      .picture = QStringLiteral("parameter-window.png"),
      .opened = [](QWidget* w) { control<QRadioButton>(w, "Option1(2)")->click(); },
      .succeeded =
          [](QWidget* w, const QString& closing) {
            return closing == QCoreApplication::translate("pq::params", "成功!") &&
                   !control<QLabel>(w, "Label4")->text().isEmpty();
          },
  };
  failures += picture_window(window, parameters, out, sequence_ms);

  // "召测谐波、波形": the harmonic table, the waveform and the bar chart.
  const WindowRun harmonics{
      .opener = "Command1(5)",
      .window_name = "frm_xb",
      .start = "Command1",
      .exit = "Command2",
      .picture = QStringLiteral("harmonics-window.png"),
      .succeeded =
          [](QWidget*, const QString& closing) {
            return closing.endsWith(
                QCoreApplication::translate("pq::harmonics", "%1成功!").arg(QString()));
          },
  };
  failures += picture_window(window, harmonics, out, sequence_ms);

  // "召测数据记录": every logged record in the list, the chart above; a click
  // on the last record shows it in the detail panel.
  int downloaded = 0;
  const WindowRun records{
      .opener = "Command1(3)",
      .window_name = "frm_data",
      .start = "Command1(0)",
      .exit = "Command2",
      .picture = QStringLiteral("records-window.png"),
      .opened =
          [&](QWidget* w) {
            QObject::connect(qobject_cast<pq::records::frm_data*>(w),
                             &pq::records::frm_data::list_completed, w,
                             [&](int rows) { downloaded = rows; });
          },
      .succeeded =
          [&](QWidget*, const QString& closing) {
            const QString done = QCoreApplication::translate("pq::records", "召测数据：%1,耗时:%2");
            return closing.startsWith(done.left(done.indexOf(QLatin1String("%1")))) &&
                   downloaded > 0;
          },
      .ended =
          [&](QWidget* w) {
            if (downloaded < 1) return;
            QTableView* view = control<pq::SpreadsheetGrid>(w, "F1Book1")->view();
            const QModelIndex last = view->model()->index(downloaded - 1, 1);
            view->scrollTo(last);
            QApplication::processEvents();  // the list laid out where it now shows
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(last).center());
          },
  };
  failures += picture_window(window, records, out, sequence_ms);

  failures += picture_and_close("frm_traffic", out, QStringLiteral("traffic-window.png"));
  failures += picture_journal(window, out);
  return failures == 0 ? 0 : 1;
}

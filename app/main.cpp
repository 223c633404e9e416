// pqdesk: one running copy, the session, the main window and the windows it
// opens; the settings saved however the program ends.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/frm_main.h"
#include "app/journal_notice.h"
#include "app/window_openers.h"
#include "journal_window/feed_controller.h"
#include "journal_window/frm_journal.h"
#include "platform/system/single_instance.h"
#include "platform/system/stop_signals.h"
#include "pq_build_info.h"
#include "session/session.h"
#include "session/session_settings.h"
#include "session/settings_workbook.h"
#include "translations/language.h"
#include "widgets/window_fonts.h"

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("pqdesk " PQ_VERSION);
    return 0;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pqdesk"));
  QApplication::setApplicationVersion(QStringLiteral(PQ_VERSION));

  // The language before any text is made: --lang, else the settings', else
  // the system's.
  QStringList arguments = QCoreApplication::arguments();
  QString bad_language;
  const auto typed = pq::i18n::take_language_option(arguments, &bad_language);
  if (!bad_language.isEmpty())
    std::fprintf(stderr, "pqdesk: --lang takes zh or en, not %s\n", qPrintable(bad_language));
  QString unread;
  const auto kept = pq::i18n::parse_language(
      pq::app::load_session_settings(pq::app::settings_file_path(), &unread)
          .book.text(1, pq::app::kRowLanguage, 1));
  pq::i18n::install_language(pq::i18n::choose_language(typed, kept));

  // A logout (SIGTERM, SIGHUP) quits as "退出" does: runs ended, settings
  // saved. Caught before the lock is taken: a copy holding it is caught.
  pq::StopSignals logout({SIGTERM, SIGHUP});
  logout.notify(&application, [](int) { QCoreApplication::quit(); });

  pq::SingleInstance instance;
  if (!instance.acquire()) return 0;  // another copy runs: end without a word

  pq::install_font_fallbacks();
  pq::app::SessionOptions options;
  options.journal_path = pq::journal::default_journal_path();
  pq::app::Session session(options);
  pq::app::frm_main window(session);  // saves the settings however the program ends
  const pq::app::WindowRegistry openers = pq::app::make_window_openers(session, &window);
  window.set_window_openers(openers);
  window.showMaximized();
  // Pushes the journal to the plant's database in the background when set so.
  pq::journal_window::start_database_feed(session);
  pq::app::start_journal_notices(session, &window, [&](qint64 run) {
    if (auto* journal = qobject_cast<pq::journal_window::frm_journal*>(
            openers.open(pq::app::kJournalWindow, session)))
      journal->show_run(run);
  });
  return application.exec();
}

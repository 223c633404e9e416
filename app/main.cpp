// pqdesk: one running copy, the session, the main window and the windows it
// opens; the settings saved however the program ends.
#include <QApplication>

#include "app/frm_main.h"
#include "app/session.h"
#include "app/window_openers.h"
#include "platform/system/single_instance.h"
#include "widgets/window_fonts.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pqdesk"));

  pq::SingleInstance instance;
  if (!instance.acquire()) return 0;  // another copy runs: end without a word

  pq::install_font_fallbacks();
  pq::app::Session session;
  pq::app::frm_main window(session);  // saves the settings however the program ends
  window.set_window_openers(pq::app::make_window_openers(session, &window));
  window.showMaximized();
  return application.exec();
}

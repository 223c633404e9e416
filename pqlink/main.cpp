#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

#include "pq_build_info.h"
#include "pqlink/cli.h"
#include "pqlink/journal_report_verb.h"
#include "translations/language.h"

int main(int argc, char** argv) {
  // A PDF report needs fonts, which come with a GUI application: only then
  // is one started (offscreen when there is no display); every other verb
  // runs without one.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  std::unique_ptr<QCoreApplication> owner;
  if (pq::wants_pdf_report(arguments)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    owner = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    owner = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *owner;
  QTextStream out(stdout);
  QTextStream err(stderr);
  if (app.arguments().mid(1) == QStringList{QStringLiteral("--version")}) {
    out << "pqlink " PQ_VERSION << Qt::endl;
    return 0;
  }
  // Lines meant for people follow --lang, else the system's language.
  QStringList words = app.arguments();
  QString bad_language;
  const auto typed = pq::i18n::take_language_option(words, &bad_language);
  if (!bad_language.isEmpty()) {
    err << "pqlink: --lang takes zh or en, not " << bad_language << Qt::endl;
    return 2;
  }
  pq::i18n::install_language(pq::i18n::choose_language(typed, std::nullopt));
  return pq::run_pqlink(words.mid(1), out, err);
}

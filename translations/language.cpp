/*
 * Chooses the language the program shows and loads its translations. The command line wins over
 * the setting, and the setting over the system's locale; install_language() then adds one
 * translator per catalogue. The source texts are Chinese, so Chinese loads no catalogue.
 */
#include "translations/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTranslator>

namespace pq::i18n {

std::optional<Language> parse_language(const QString& text) {
  const QString code = text.trimmed().toLower();
  if (code == QLatin1String("zh")) return Language::Chinese;
  if (code == QLatin1String("en")) return Language::English;
  return std::nullopt;
}

QString language_code(Language language) {
  return language == Language::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

Language language_of_locale(const QLocale& locale) {
  const QStringList languages = locale.uiLanguages();
  // The first interface language counts, not the regional formats: an English interface with
  // Chinese formats gives English.
  const QLocale first = languages.isEmpty() ? locale : QLocale(languages.first());
  return first.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

Language choose_language(std::optional<Language> command_line, std::optional<Language> setting,
                         const QLocale& system) {
  if (command_line) return *command_line;
  if (setting) return *setting;
  return language_of_locale(system);
}

namespace {
Language installed = Language::Chinese;
}

Language installed_language() { return installed; }

bool install_language(Language language) {
  installed = language;
  if (language == Language::Chinese) return true;
  // One catalogue file per part of the program, all built into the program.
  const QDir folder(QStringLiteral(":/i18n"));
  const QStringList files =
      folder.entryList({QStringLiteral("*_%1.qm").arg(language_code(language))}, QDir::Files);
  bool all = !files.isEmpty();
  for (const QString& file : files) {
    // The application object owns the translator, so it must exist before this call.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(folder.filePath(file))) {
      delete translator;
      // One catalogue that fails makes the result false, but the others are still loaded.
      all = false;
    } else if (translator->isEmpty()) {
      delete translator;  // a part without texts of its own
    } else {
      QCoreApplication::installTranslator(translator);
    }
  }
  return all;
}

std::optional<Language> take_language_option(QStringList& arguments, QString* bad) {
  const int at = arguments.indexOf(QStringLiteral("--lang"));
  // Index 0 is left out as the place of the program's name. An option without a value after it
  // stays in the list.
  if (at < 1 || at + 1 >= arguments.size()) return std::nullopt;
  const QString value = arguments.at(at + 1);
  // The pair goes even when the value is unknown: "pq --lang fr" leaves "pq", sets bad to "fr" and
  // returns nothing.
  arguments.remove(at, 2);
  const auto language = parse_language(value);
  if (!language && bad) *bad = value;
  return language;
}

}  // namespace pq::i18n

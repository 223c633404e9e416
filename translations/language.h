// The language of the program's texts. Chinese is the source language: every
// text is written in Chinese in the code and shown as is; English comes from
// the catalogue built from translations/en/*.ts.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace pq::i18n {

enum class Language { Chinese, English };

// "zh" or "en" (as typed after --lang, or kept in the settings), any case;
// anything else, the empty text included, is no choice.
std::optional<Language> parse_language(const QString& text);
QString language_code(Language language);

// Chinese when the locale's first user-interface language is Chinese (any
// region or script), English otherwise.
Language language_of_locale(const QLocale& locale);

// The command line's choice, else the settings', else the system's.
Language choose_language(std::optional<Language> command_line, std::optional<Language> setting,
                         const QLocale& system = QLocale::system());

// Installs the catalogue of `language` on the application (nothing for
// Chinese). Call it before any window or text is made: a text is translated
// when it is made. False when a part of the catalogue could not be loaded.
bool install_language(Language language);
// The language installed last (Chinese before any).
Language installed_language();

// Removes `--lang X` from `arguments` (the program's name first) and returns
// X's language; nullopt without the option, or with a value that is neither
// "zh" nor "en" (*bad set to that value).
std::optional<Language> take_language_option(QStringList& arguments, QString* bad = nullptr);

}  // namespace pq::i18n

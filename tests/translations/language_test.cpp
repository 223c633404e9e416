// Which language the program picks, and the option that picks it.
#include "translations/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace pq::i18n {
namespace {

using L = Language;

// Simplified and traditional Chinese locales alike give Chinese. Anything else in the table gives
// English, including Japanese and the neutral "C" locale.
TEST(Language, LocalePicksChineseOnlyForChinese) {
  const struct {
    const char* locale;
    Language expected;
  } cases[] = {{"zh_CN", L::Chinese}, {"zh_TW", L::Chinese}, {"zh_HK", L::Chinese},
               {"en_US", L::English}, {"de_DE", L::English}, {"ja_JP", L::English},
               {"C", L::English}};
  for (const auto& c : cases)
    EXPECT_EQ(language_of_locale(QLocale(QString::fromLatin1(c.locale))), c.expected) << c.locale;
}

// The arguments stand in order of rank: command line, setting, system locale. In the first cases
// the locale disagrees with the expected language, so a wrong order would show.
TEST(Language, CommandLineBeatsSettingBeatsSystem) {
  const QLocale chinese(QStringLiteral("zh_CN"));
  const QLocale english(QStringLiteral("en_GB"));
  EXPECT_EQ(choose_language(L::English, L::Chinese, chinese), L::English);
  EXPECT_EQ(choose_language(std::nullopt, L::English, chinese), L::English);
  EXPECT_EQ(choose_language(std::nullopt, L::Chinese, english), L::Chinese);
  EXPECT_EQ(choose_language(std::nullopt, std::nullopt, english), L::English);
  EXPECT_EQ(choose_language(std::nullopt, std::nullopt, chinese), L::Chinese);
  // A setting that names no known language counts as no setting, so the choice falls through to
  // the system's locale.
  EXPECT_EQ(choose_language(std::nullopt, parse_language(QStringLiteral("fr")), chinese),
            L::Chinese);
  // Blanks around the code and its case do not matter.
  EXPECT_EQ(parse_language(QStringLiteral(" EN ")), L::English);
}

// The option and its value are removed from the list in place, so what parses the rest sees only
// "pqlink read".
TEST(Language, OptionIsTakenOutOfTheArguments) {
  QStringList arguments{QStringLiteral("pqlink"), QStringLiteral("--lang"), QStringLiteral("en"),
                        QStringLiteral("read")};
  EXPECT_EQ(take_language_option(arguments), L::English);
  EXPECT_EQ(arguments, (QStringList{QStringLiteral("pqlink"), QStringLiteral("read")}));

  // An unknown language and a missing option both give nullopt. The optional second argument
  // receives the refused text, here "fr", by which a caller can tell the two apart.
  QStringList bad{QStringLiteral("pqdesk"), QStringLiteral("--lang"), QStringLiteral("fr")};
  QString value;
  EXPECT_EQ(take_language_option(bad, &value), std::nullopt);
  EXPECT_EQ(value, QStringLiteral("fr"));

  QStringList none{QStringLiteral("pqdesk")};
  EXPECT_EQ(take_language_option(none), std::nullopt);
}

// The tests run with LANGUAGE=zh_CN: the system's choice is Chinese, which
// installs nothing, so every text is its source; English then translates.
TEST(Language, ChineseKeepsTheSourceAndEnglishTranslatesIt) {
  EXPECT_EQ(choose_language(std::nullopt, std::nullopt), L::Chinese);
  // Chinese has to be installed first: once English is in, the same lookup returns the
  // translation.
  EXPECT_TRUE(install_language(L::Chinese));
  const QString source = QStringLiteral("下次启动时生效");
  // The context and the source text together are the catalogue's key. translate() returns the
  // source unchanged when it finds no entry, so a changed key would fail the English check below,
  // not this one.
  EXPECT_EQ(QCoreApplication::translate("pq::app::LanguageChoice", "下次启动时生效"), source);
  EXPECT_TRUE(install_language(L::English));
  EXPECT_EQ(installed_language(), L::English);
  EXPECT_EQ(QCoreApplication::translate("pq::app::LanguageChoice", "下次启动时生效"),
            QStringLiteral("Applies at the next start"));
}

}  // namespace
}  // namespace pq::i18n

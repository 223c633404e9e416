// pqlink's bash completion and manual page held to the program: the verbs,
// their actions and options and the values the completion offers are those
// of the verb table, the program's options those of program_options(). The
// completion is run in bash as a shell runs it; the manual page is read as
// troff text. A verb or option added to the program and not to them (or the
// other way round) fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "pqlink/cli.h"
#include "pqlink/verb.h"

// Words as words in a failure's sets.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace pq::test {
namespace {

using Words = std::set<QString>;

QString source_file(const QString& path) {
  return QDir(qEnvironmentVariable("PQ_SOURCE_DIR")).filePath(path);
}

QString read_text(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(f.readAll());
}

Words words_of(const QStringList& list) { return Words(list.begin(), list.end()); }

std::string shown(const Words& words) {
  return QStringList(words.begin(), words.end()).join(u' ').toStdString();
}

// What the completion offers for the command line `line`, its last word the
// one being completed.
Words complete(const QStringList& line) {
  QProcess bash;
  bash.setWorkingDirectory(QDir::tempPath());
  bash.start(
      QStringLiteral("bash"),
      QStringList{QStringLiteral("-c"),
                  QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); "
                                 "COMP_CWORD=$(($# - 1)); _pqlink; "
                                 "printf '%s\\n' \"${COMPREPLY[@]}\""),
                  QStringLiteral("_"), source_file(QStringLiteral("packaging/completion/pqlink"))} +
          QStringList{QStringLiteral("pqlink")} + line);
  EXPECT_TRUE(bash.waitForFinished(30000));
  EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
  return words_of(QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
}

Words verb_names() {
  Words names;
  for (const Verb& verb : verb_table()) names.insert(QString::fromLatin1(verb.name));
  return names;
}

// A verb's options offered after `after` (null: right after the verb).
Words options_after(const Verb& verb, const char* after) {
  Words names;
  for (const VerbOption& option : verb.options)
    if (qstrcmp(option.after, after) == 0) names.insert(QString::fromLatin1(option.name));
  return names;
}

// The words before the one completed: a link, the verb, the action and a
// value for it when the option belongs after one.
QStringList verb_line(const Verb& verb, const char* after) {
  QStringList line{QStringLiteral("--tcp"), QStringLiteral("h:502"),
                   QString::fromLatin1(verb.name)};
  if (after) line << QString::fromLatin1(after) << QStringLiteral("1");
  return line;
}

TEST(PqlinkCompletion, OffersTheProgramsOptionsAndVerbs) {
  Words options;
  for (const ProgramOption& option : program_options())
    options.insert(QString::fromLatin1(option.name));
  EXPECT_EQ(complete({QStringLiteral("--")}), options) << shown(complete({QStringLiteral("--")}));
  EXPECT_EQ(complete({QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"), QString()}),
            verb_names());
}

TEST(PqlinkCompletion, FindsTheVerbPastEveryProgramOption) {
  for (const ProgramOption& option : program_options()) {
    QStringList line{QString::fromLatin1(option.name)};
    if (option.value) line << QStringLiteral("x");
    EXPECT_EQ(complete(line << QString()), verb_names()) << option.name;
    if (!option.choices.isEmpty()) {
      EXPECT_EQ(complete({QString::fromLatin1(option.name), QString()}), words_of(option.choices))
          << option.name;
    }
  }
}

TEST(PqlinkCompletion, OffersEachVerbsActionsOptionsAndValues) {
  for (const Verb& verb : verb_table()) {
    SCOPED_TRACE(verb.name);
    if (!verb.actions.isEmpty()) {
      EXPECT_EQ(complete(verb_line(verb, nullptr) << QString()), words_of(verb.actions));
    }
    std::set<QByteArray> afters{QByteArray()};
    for (const VerbOption& option : verb.options)
      if (option.after) afters.insert(option.after);
    for (const QByteArray& after : afters) {
      const char* a = after.isEmpty() ? nullptr : after.constData();
      const Words offered = complete(verb_line(verb, a) << QStringLiteral("--"));
      EXPECT_EQ(offered, options_after(verb, a))
          << "after " << (a ? a : verb.name) << ": " << shown(offered);
    }
    for (const VerbOption& option : verb.options) {
      if (option.choices.isEmpty()) continue;
      EXPECT_EQ(
          complete(verb_line(verb, option.after) << QString::fromLatin1(option.name) << QString()),
          words_of(option.choices))
          << option.name;
    }
  }
}

// The manual page's sections, its escapes undone: "\-\-export" reads "--export".
std::map<QString, QStringList> manual_sections() {
  QString text = read_text(source_file(QStringLiteral("packaging/man/pqlink.1")));
  text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  text.remove(QRegularExpression(QStringLiteral("\\\\f[RBIP]")));
  std::map<QString, QStringList> sections;
  QString current;
  for (const QString& line : text.split(u'\n')) {
    if (line.startsWith(QLatin1String(".SH "))) {
      current = line.mid(4).trimmed();
      continue;
    }
    sections[current] << line;
  }
  return sections;
}

Words long_options_in(const QString& text) {
  Words found;
  static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
  for (const QRegularExpressionMatch& m : option.globalMatch(text)) found.insert(m.captured());
  return found;
}

// Each ".TP" entry: its tag line (the macro and quotes taken off) and the rest.
struct Entry {
  QString tag;
  QString text;
};

std::vector<Entry> entries(const QStringList& lines) {
  std::vector<Entry> out;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i] != QLatin1String(".TP") || i + 1 >= lines.size()) continue;
    Entry e;
    e.tag = lines[i + 1];
    e.tag.remove(QRegularExpression(QStringLiteral("^\\.[A-Z]+ ")));
    e.tag.remove(u'"');
    e.tag = e.tag.simplified();
    for (int k = i + 1; k < lines.size() && lines[k] != QLatin1String(".TP"); ++k)
      e.text += lines[k] + u'\n';
    out.push_back(e);
  }
  return out;
}

TEST(PqlinkManual, DescribesEveryProgramOption) {
  const auto sections = manual_sections();
  Words options, described;
  for (const ProgramOption& option : program_options())
    options.insert(QString::fromLatin1(option.name));
  for (const Entry& e : entries(sections.at(QStringLiteral("OPTIONS"))))
    described.insert(e.tag.section(u' ', 0, 0));
  EXPECT_EQ(described, options) << shown(described);
  const Words synopsis = long_options_in(sections.at(QStringLiteral("SYNOPSIS")).join(u'\n'));
  for (const QString& option : options)
    EXPECT_TRUE(synopsis.contains(option)) << "the synopsis lacks " << option.toStdString();
}

TEST(PqlinkManual, DescribesEveryVerbWithItsActionsAndOptions) {
  const auto sections = manual_sections();
  std::map<QString, std::vector<Entry>> by_verb;
  for (const Entry& e : entries(sections.at(QStringLiteral("VERBS"))))
    by_verb[e.tag.section(u' ', 0, 0)].push_back(e);
  Words described;
  for (const auto& [name, list] : by_verb) described.insert(name);
  EXPECT_EQ(described, verb_names()) << shown(described);

  for (const Verb& verb : verb_table()) {
    SCOPED_TRACE(verb.name);
    const std::vector<Entry>& list = by_verb[QString::fromLatin1(verb.name)];
    Words in_tags, actions;
    QString text;
    for (const Entry& e : list) {
      const Words tag_options = long_options_in(e.tag);
      in_tags.insert(tag_options.begin(), tag_options.end());
      if (!verb.actions.isEmpty()) actions.insert(e.tag.section(u' ', 1, 1));
      text += e.text;
    }
    if (!verb.actions.isEmpty()) {
      EXPECT_EQ(actions, words_of(verb.actions)) << shown(actions);
    }
    Words options;
    for (const VerbOption& option : verb.options) options.insert(QString::fromLatin1(option.name));
    EXPECT_EQ(in_tags, options) << "the options in the entries' tags: " << shown(in_tags);
    for (const QString& option : options)
      EXPECT_TRUE(text.contains(option)) << option.toStdString();
  }
}

// An option a verb reads is an option of its row: every "--name" a verb's
// source compares its arguments with is in the table.
TEST(PqlinkVerbTable, ListsEveryOptionTheVerbsRead) {
  Words listed;
  for (const Verb& verb : verb_table())
    for (const VerbOption& option : verb.options) listed.insert(QString::fromLatin1(option.name));
  const QDir folder(source_file(QStringLiteral("pqlink")));
  const QStringList files = folder.entryList({QStringLiteral("*_verb.cpp")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  static const QRegularExpression literal(QStringLiteral("\"(--[a-z][a-z-]*)\""));
  for (const QString& file : files) {
    const QString text = read_text(folder.filePath(file));
    for (const QRegularExpressionMatch& m : literal.globalMatch(text))
      EXPECT_TRUE(listed.contains(m.captured(1)))
          << file.toStdString() << ": " << m.captured(1).toStdString();
  }
}

}  // namespace
}  // namespace pq::test

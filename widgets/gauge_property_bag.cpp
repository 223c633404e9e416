/*
 * Holds properties as pairs of key and text in the order they were first set, and converts them to
 * and from lines of the form Key = value. read_file and write_file wrap parse and to_text with the
 * file handling and report failure through the return value and an optional message. Lookups
 * compare keys one by one, and set_value replaces an existing entry, so a key occurs once.
 */
#include "widgets/gauge_property_bag.h"

#include <QFile>
#include <QSaveFile>

namespace pq {

PropertyBag PropertyBag::parse(const QByteArray& text, QStringList* problems) {
  PropertyBag bag;
  const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    // Trimming also removes the carriage return of Windows line ends.
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Only the first = separates, so a value may contain more of them, such as the padding of
    // base64 text.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    // Catches a line without = as well as one with nothing before it; the rest of the text is
    // still read.
    if (key.isEmpty()) {
      if (problems)
        problems->append(QStringLiteral("line %1: not \"Key = value\": %2").arg(i + 1).arg(line));
      continue;
    }
    bag.set_value(key, line.mid(eq + 1).trimmed());
  }
  return bag;
}

QByteArray PropertyBag::to_text() const {
  QString text;
  if (!heading_.isEmpty()) text += QStringLiteral("# ") + heading_ + QLatin1Char('\n');
  for (const auto& [key, value] : entries_)
    text += key + QStringLiteral(" = ") + value + QLatin1Char('\n');
  return text.toUtf8();
}

bool PropertyBag::read_file(const QString& path, QString* error, QStringList* problems) {
  QFile file(path);
  // On failure the bag keeps its old entries, since it is replaced only after a successful open.
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  *this = parse(file.readAll(), problems);
  return true;
}

bool PropertyBag::write_file(const QString& path, QString* error) const {
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit, so a failed write leaves the previous file in
  // place.
  if (!file.open(QIODevice::WriteOnly) || file.write(to_text()) < 0 || !file.commit()) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

std::optional<QString> PropertyBag::value(const QString& key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return v;
  return std::nullopt;
}

void PropertyBag::set_value(const QString& key, const QString& text) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
      v = text;
      return;
    }
  }
  entries_.emplace_back(key, text);
}

}  // namespace pq

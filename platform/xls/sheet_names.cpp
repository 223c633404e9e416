/*
 * Turns sheet names into ones Excel accepts, in sheet order: each name is cleaned first, then
 * numbered for as long as it collides with one already given out.
 */
#include "platform/xls/sheet_names.h"

#include <QSet>

#include "platform/workbook.h"

namespace pq {
namespace {

constexpr int kMaxNameLength = 31;

// The first `n` UTF-16 units of `s`, never cutting a surrogate pair in two.
QString left_whole(const QString& s, int n) {
  if (s.size() <= n) return s;
  if (n > 0 && s.at(n - 1).isHighSurrogate()) --n;
  return s.left(n);
}

QString clean(const QString& name, int number) {
  QString s = name;
  for (QChar& c : s) {
    if (QStringLiteral(":\\/?*[]").contains(c)) c = u'_';
  }
  // Cut before the apostrophe checks, since the cut itself can leave an apostrophe at the end.
  s = left_whole(s, kMaxNameLength);
  if (s.startsWith(u'\'')) s[0] = u'_';
  if (s.endsWith(u'\'')) s[s.size() - 1] = u'_';
  if (s.isEmpty()) s = QStringLiteral("Sheet%1").arg(number);
  return s;
}

}  // namespace

QStringList excel_sheet_names(const QStringList& names) {
  QStringList out;
  QSet<QString> taken;  // folded to lower case: Excel ignores case here
  for (int i = 0; i < names.size(); ++i) {
    const QString base = clean(names[i], i + 1);
    QString name = base;
    // Tagged names are checked as well: "A", "A(2)", "a" ends with "a(3)".
    for (int k = 2; taken.contains(name.toLower()); ++k) {
      const QString tag = QStringLiteral("(%1)").arg(k);
      // The base gives way, not the tag: 31 characters shrink to 28 before "(2)".
      name = left_whole(base, kMaxNameLength - static_cast<int>(tag.size())) + tag;
    }
    taken.insert(name.toLower());
    out << name;
  }
  return out;
}

QStringList excel_sheet_names(const Workbook& wb) {
  QStringList names;
  for (int s = 1; s <= wb.sheet_count(); ++s) names << wb.sheet_name(s);
  return excel_sheet_names(names);
}

}  // namespace pq

/*
 * Turns typed address lists into numbers and back; one bad part refuses the whole text, so a
 * caller never gets half a list.
 */
#include "link/address_list.h"

#include <QStringList>
#include <algorithm>

namespace pq {

std::optional<std::vector<int>> parse_address_list(const QString& text) {
  std::vector<int> out;
  const auto number = [](const QString& t) {
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    // 0 stands for a bad number, empty text included, since valid addresses start at 1.
    return ok && n >= 1 && n <= 247 ? n : 0;
  };
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QStringList ends = part.split(QLatin1Char('-'));
    if (ends.size() > 2) return std::nullopt;
    const int first = number(ends.front());
    const int last = ends.size() == 2 ? number(ends.back()) : first;
    // A bad upper end is 0 and so below `first`: this test refuses it along with falling ranges
    // such as 4-2.
    if (first == 0 || last < first) return std::nullopt;
    for (int a = first; a <= last; ++a) {
      if (std::find(out.begin(), out.end(), a) != out.end()) return std::nullopt;
      out.push_back(a);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

QString address_list_text(const std::vector<int>& addresses) {
  QStringList parts;
  for (std::size_t i = 0; i < addresses.size();) {
    std::size_t j = i;
    while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
    // Only three or more in a row become a range: 1,2,3,7,8 gives 1-3,7,8.
    parts << (j > i + 1 ? QStringLiteral("%1-%2").arg(addresses[i]).arg(addresses[j])
                        : QString::number(addresses[i]));
    if (j == i + 1) parts << QString::number(addresses[j]);
    i = j + 1;
  }
  return parts.join(QLatin1Char(','));
}

}  // namespace pq

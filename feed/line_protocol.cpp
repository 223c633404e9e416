/*
 * Builds InfluxDB line protocol by appending to byte arrays. The series is escaped and sorted
 * once, and each point then joins that ready prefix with its finite fields and time, so a caller
 * can reuse one series for many points.
 */
#include "feed/line_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pq::feed {

QByteArray escape_key(const QString& text) {
  QByteArray out;
  const QByteArray utf8 = text.toUtf8();
  out.reserve(utf8.size());
  for (const char c : utf8) {
    if (c == ',' || c == '=' || c == ' ') out += '\\';
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out;
}

QByteArray series_key(const char* measurement, Tags tags) {
  // Compared as UTF-8 bytes, because QString's own order goes by UTF-16 units and can differ.
  std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) {
    return a.first.toUtf8() < b.first.toUtf8();
  });
  QByteArray out = escape_key(QString::fromLatin1(measurement));
  for (const auto& [key, value] : tags) {
    if (key.isEmpty() || value.isEmpty()) continue;
    out += ',' + escape_key(key) + '=' + escape_key(value);
  }
  return out;
}

void append_float(QByteArray& out, float value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr - text);
}

bool append_point(QByteArray& out, const QByteArray& series, const char* const* names,
                  const float* values, int count, qint64 t_ms) {
  const qsizetype start = out.size();
  out += series;
  // Doubles as a flag: it turns into a comma after the first field, so a space at the end means
  // none was written.
  char sep = ' ';
  for (int k = 0; k < count; ++k) {
    if (!std::isfinite(values[k])) continue;
    out += sep;
    out += names[k];
    out += '=';
    append_float(out, values[k]);
    sep = ',';
  }
  if (sep == ' ') {
    out.truncate(start);
    return false;
  }
  out += ' ';
  out += QByteArray::number(t_ms);
  out += '\n';
  return true;
}

}  // namespace pq::feed

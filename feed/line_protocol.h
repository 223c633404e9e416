// InfluxDB line protocol: a series (measurement and tags, escaped once) and
// its points, each a line of fields and a millisecond timestamp.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace pq::feed {

using Tags = std::vector<std::pair<QString, QString>>;

// A tag key or value, or a measurement name, as line protocol wants it:
// comma, equals sign and space escaped with a backslash; a line break (which
// no escape allows) becomes a space.
QByteArray escape_key(const QString& text);

// "measurement,key=value,..." with the tags sorted by key (the server's own
// order, cheapest for it) and tags of empty value left out (not allowed).
QByteArray series_key(const char* measurement, Tags tags);

// A float as its shortest text that reads back as the same float.
void append_float(QByteArray& out, float value);

// One point: series, the fields named `names` with `values` (NaN and
// infinities, which line protocol cannot carry, left out), the timestamp.
// False, nothing appended, when no field is left.
bool append_point(QByteArray& out, const QByteArray& series, const char* const* names,
                  const float* values, int count, qint64 t_ms);

}  // namespace pq::feed

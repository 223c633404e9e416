/*
 * Splits the run export's column headings into a name and a unit for the trend's axes, legend and
 * table. Units missing from a heading come from a small table here, and the title puts both parts
 * together again.
 */
#include "journal_window/trend_values.h"

#include <QRegularExpression>

#include "journal/poll_blob.h"
#include "journal_window/shown_captions.h"
#include "run_export/run_export.h"

namespace pq::journal_window {

namespace {

// The headings carry the units of a few values; these are known besides.
QString known_unit(int value) {
  switch (value) {
    case 7:
    case 8:
      return QStringLiteral("Hz");
    case 17:
    case 18:
      return QStringLiteral("%");
    default:
      return {};
  }
}

// Matches a bracket at the very end: "电压 (V)" captures V, and removing the match leaves 电压.
const QRegularExpression& unit_pattern() {
  static const QRegularExpression pattern(QStringLiteral("\\s*\\(([^)]*)\\)\\s*$"));
  return pattern;
}

// The headings are fetched once and kept. Value 0 reads column 1, and an index out of range gives
// an empty string.
QString heading(int value) {
  static const QStringList headings = run_export::run_export_headings();
  // Column 0 is the time.
  return value >= 0 && value + 1 < headings.size() ? headings[value + 1].simplified() : QString();
}

}  // namespace

QString trend_value_name(int value) {
  return shown_caption(heading(value).remove(unit_pattern()).remove(QLatin1Char(' ')));
}

QString trend_value_unit(int value) {
  const QRegularExpressionMatch m = unit_pattern().match(heading(value));
  return m.hasMatch() ? m.captured(1) : known_unit(value);
}

QString trend_value_title(int value) {
  const QString unit = trend_value_unit(value);
  return unit.isEmpty() ? trend_value_name(value)
                        : QStringLiteral("%1 (%2)").arg(trend_value_name(value), unit);
}

}  // namespace pq::journal_window

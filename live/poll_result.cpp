/*
 * Formats one block of values once per shown quantity and uses the same text for the panel and the
 * log, so the two always agree.
 */
#include "live/poll_result.h"

#include "live/live_block.h"
#include "platform/number_format.h"

namespace pq::live {

PollResult make_poll_result(const std::vector<double>& values, const QDateTime& time) {
  PollResult result;
  result.time = time;
  result.values = values;
  // An index past the end of a short block reads as 0.
  auto value = [&](int index) { return index < int(values.size()) ? values[index] : 0.0; };
  result.log_cells.push_back({0, 1, time.toString(QStringLiteral("MM-dd HH:mm:ss"))});
  for (const LiveValue& v : kLiveValues) {
    const QString text = format_number(value(v.index), QString::fromUtf8(v.format));
    result.live_cells.push_back({v.row, v.col, text});
    result.log_cells.push_back({0, v.log_column, text});
  }
  // The chart takes the numbers now shown in the voltage and current cells.
  result.chart_label = time.toString(QStringLiteral("HH:mm:ss"));
  // Relies on kLiveValues listing voltage first and current second; reordering it would chart
  // other quantities.
  result.chart_voltage = parse_leading_number(result.live_cells[0].text);
  result.chart_current = parse_leading_number(result.live_cells[1].text);
  return result;
}

int LogRowCounter::advance() {
  // Advances before the write, so the first poll after a reset gets row 2.
  if (row_ < kLogLastRow) ++row_;
  return row_;
}

}  // namespace pq::live

// What one good poll puts on screen, computed from the 27 values of the live
// block: the live panel texts, the trend chart point and the log row.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace pq::live {

struct CellText {
  int row = 0, col = 0;
  QString text;
};

struct PollResult {
  QDateTime time;
  std::vector<CellText> live_cells;  // the eleven live panel cells
  QString chart_label;               // hh:mm:ss
  double chart_voltage = 0;          // as rounded by the voltage cell's format
  double chart_current = 0;          // as rounded by the current cell's format
  std::vector<CellText> log_cells;   // row 0: the log row is chosen by the counter
  std::vector<double> values;        // the live block's 27 values, as read (for the journal)
};

PollResult make_poll_result(const std::vector<double>& values, const QDateTime& time);

// The last row written in the log table: 1 at start and after clearing; it
// stops at the last row, which later polls overwrite.
class LogRowCounter {
 public:
  int row() const { return row_; }
  int advance();
  void reset() { row_ = 1; }

 private:
  int row_ = 1;
};

}  // namespace pq::live

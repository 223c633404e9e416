// The main window's left side: the live panel, "清除", the log table with
// one row per poll, and the trend chart with its curve boxes and "100%".
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <utility>

#include "live/log_table.h"
#include "live/poll_result.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace pq {
class ChartView;
class SpreadsheetGrid;
}  // namespace pq

namespace pq::app {

class LogPanel : public QWidget {
  Q_OBJECT

 public:
  explicit LogPanel(QWidget* parent);

  // One poll: the live panel's values, a chart point and a log row.
  void show_poll(const live::PollResult& result);
  // A failed poll of a patrol: a gap in the trend labelled with its time.
  // The live panel and the log keep what they show (no row for it).
  void show_gap(const QDateTime& time);
  // "清除": the log rows go, the next poll writes row 2.
  void clear_log();

  int log_row() const { return log_row_.row(); }
  SpreadsheetGrid* live_panel() const { return live_grid_; }
  SpreadsheetGrid* log_table() const { return log_grid_; }
  ChartView* trend_chart() const { return chart_; }
  QPushButton* clear_button() const { return clear_button_; }

 signals:
  void message(const QString& text);

 private:
  void chart_init();
  void on_curve_box(int index);
  void schedule_refresh();
  // The grids' views told of the values written since the last refresh; the
  // log shows its newest row.
  void refresh_grids();

  live::LogRowCounter log_row_;
  SpreadsheetGrid* live_grid_ = nullptr;
  SpreadsheetGrid* log_grid_ = nullptr;
  ChartView* chart_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  QTimer* refresh_timer_ = nullptr;
  QElapsedTimer since_refresh_;  // since the views were last refreshed
  bool live_changed_ = false;
  bool trend_changed_ = false;
  std::pair<int, int> changed_log_rows_{0, 0};  // first and last, 0 for none
  int shown_log_row_ = 0;                       // the row to select, 0 for none
  std::array<QCheckBox*, 2> curve_boxes_{};     // "U:", "I:"
};

}  // namespace pq::app

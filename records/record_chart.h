// The record chart "Pego1" with its curve boxes "Frame2": voltage, current and
// active power of every record of the list, one point per record (point i is
// list row i + 1). The pointer reads out the record under it; a click picks
// that record.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

#include "platform/workbook.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace pq {
class ChartView;
}

namespace pq::records {

// Series 0, 1, 2 and the list columns they are drawn from.
inline constexpr std::array<int, 3> kChartColumns = {2, 3, 4};

class RecordChart : public QWidget {
  Q_OBJECT

 public:
  explicit RecordChart(QWidget* parent = nullptr);

  // Fills the chart from the list's active-sheet rows 1 to its row count and
  // redraws it; the shown series follow the boxes first. Points gathered for
  // exactly those rows are taken as they are, not read again.
  void re_chart(const Workbook& list, int sheet);

  // While a download fills the list: the chart's points of rows `first_row`
  // to `last_row`, just written, gathered for the re_chart that follows the
  // download. Rows must follow on from those gathered before (a gap drops
  // them); a new download starts with clear_gathered(). Costs a few reads per
  // row as the rows come, instead of one long read of the whole list at the end.
  void gather_rows(const Workbook& list, int sheet, int first_row, int last_row);
  void clear_gathered();

  // The readout for a pointer at point-axis value `x`: the record's values and
  // number, or cleared values when x lies outside 1 to the point count.
  // Returns the point read out, -1 for none.
  int readout_at(double x);

  ChartView* chart() const { return chart_; }
  QCheckBox* curve_box(int series) const { return check2_[series]; }
  QLabel* value_label(int series) const { return label3_[series]; }
  QLabel* record_label() const { return record_label_; }
  QPushButton* zoom_button() const { return command4_; }

 signals:
  // A click over the chart picked the record in list row `row`.
  void record_picked(int row);
  // A message for the user ("至少应选择一条曲线！").
  void message(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void chart_init();
  // Rebuilds the shown series from the boxes; `fallback` is the series shown
  // (and its box ticked again) when no box is ticked.
  void select_series(int fallback);
  int readout();
  void place_zoom_button();

  // Points of list rows 1 .. gathered_labels_.size(), per series.
  std::array<std::vector<float>, 3> gathered_{};
  QStringList gathered_labels_;

  ChartView* chart_ = nullptr;
  QWidget* frame2_ = nullptr;
  std::array<QCheckBox*, 3> check2_{};
  std::array<QFrame*, 3> shape1_{};
  std::array<QLabel*, 3> label3_{};
  QLabel* record_label_ = nullptr;  // Label3(14)
  QPushButton* command4_ = nullptr;
};

}  // namespace pq::records

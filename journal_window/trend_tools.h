// The controls under the journal window's trend: the values shown besides
// the first ("曲线…", any of the 27), normalised or on axes of their own,
// back to the whole run, the cursors cleared, and the statistics of the
// polls between the two cursors (time span, polls, failed polls; count, min,
// max, mean, RMS and 95th percentile of each value shown) with their export.
#pragma once

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace pq::journal_window {

class TrendView;

class TrendTools : public QWidget {
  Q_OBJECT

 public:
  TrendTools(TrendView* trend, QWidget* parent = nullptr);

  // The values chosen as a settings text ("0,1,7"), and back.
  QString values_text() const;
  void set_values_text(const QString& text);

  QTableWidget* statistics_table() const { return table_; }
  QPushButton* export_button() const { return export_; }
  QLabel* cursor_line() const { return cursors_; }

 signals:
  // "导出光标区间": the polls with from_ms <= t < to_ms.
  void export_span_requested(qint64 from_ms, qint64 to_ms);
  // The values chosen changed (to be kept in the settings).
  void values_chosen(const QString& text);

 private:
  void show_statistics();
  void sync_menu();

  TrendView* trend_;
  QToolButton* values_ = nullptr;
  QCheckBox* normalise_ = nullptr;
  QPushButton* whole_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* cursors_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace pq::journal_window

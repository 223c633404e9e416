// The journal window's trend: the values chosen of a run against a time axis
// in the run's own UTC offset, read afresh from the journal for each view
// (its span and width): each value's minimum and maximum per pixel column
// while polls are dense, the polls themselves as points joined by lines once
// a column holds at most one. Failed polls and outages are grey bands,
// acquisitions ticks on the time axis, other marks come as a list.
//
// Mouse: the wheel zooms around the pointer, a left drag pans, a right drag
// (or a drag with Shift) zooms to its box, a double click shows the whole run;
// a left click places cursor 1, a right click cursor 2. Keys: + and - zoom,
// the arrows pan, Home the whole run.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "journal_window/trend_marks.h"
#include "quality/value_statistics.h"

class QCustomPlot;
class QCPAxis;
class QCPItemRect;
class QMouseEvent;
class QWheelEvent;

namespace pq {
class TimeTicker;
}

namespace pq::journal_window {

// The polls between the two cursors: the span, its polls and failed polls,
// and the statistics of each value shown.
struct CursorStatistics {
  qint64 from_ms = 0, to_ms = 0;  // the cursors' polls, both included
  qint64 polls = 0, gaps = 0;
  std::vector<std::pair<int, quality::ValueSummary>> values;
};

class TrendView : public QWidget {
  Q_OBJECT

 public:
  explicit TrendView(QWidget* parent = nullptr);
  ~TrendView() override;

  // The run over its whole span, `value` the first value shown (the others
  // chosen stay). No run: empty.
  void show_run(journal::Journal* journal, const std::optional<journal::RunSummary>& run,
                int value);
  // The values shown, the first on the left axis.
  void set_values(std::vector<int> values);
  const std::vector<int>& values() const { return values_; }
  // Each value scaled to its own least .. greatest in view, on one axis.
  void set_normalised(bool on);
  bool normalised() const { return normalised_; }

  // ---- the view: [from, to) in UTC ms
  qint64 view_from() const { return from_; }
  qint64 view_to() const { return to_; }
  void zoom_to(qint64 from_ms, qint64 to_ms);
  // factor < 1 zooms in, `around_ms` stays where it is.
  void zoom_by(double factor, qint64 around_ms);
  // By a share of the span shown (negative: back in time).
  void pan_by(double share);
  void show_whole_run();
  bool zoomed() const;
  // The pixel columns the last view was read for and the time of a column.
  int columns() const { return columns_; }
  // Whether the last view drew each poll (a column holds at most one).
  bool single_polls() const { return single_polls_; }
  // The polls drawn in single-poll view (time, value of the first value).
  const std::vector<std::pair<qint64, float>>& drawn_polls() const { return drawn_polls_; }
  // The first value's bands of the last view and the columns its line joins:
  // a column a pixel, or for a long view a whole number of minutes.
  const std::vector<journal::Journal::Band>& bands() const { return bands_; }
  const std::vector<std::pair<int, int>>& joins() const { return joins_; }
  // The time axis' labels as last drawn.
  QStringList time_labels() const;
  // Pixel x on the widget for a time, and back.
  int x_of(qint64 t_ms) const;
  qint64 time_at(int x) const;

  // ---- marks
  const std::vector<TrendMark>& gap_marks() const { return gap_marks_; }
  const std::vector<TrendMark>& acquisition_marks() const { return acquisitions_; }
  // Marks of other sources (flagged intervals, events), drawn as given.
  void set_extra_marks(std::vector<TrendMark> marks);
  const std::vector<TrendMark>& extra_marks() const { return extra_; }

  // ---- cursors 0 and 1: on the poll nearest to `t_ms` (within the view)
  void set_cursor(int which, qint64 t_ms);
  void clear_cursors();
  std::optional<qint64> cursor(int which) const;
  // The values of the cursor's poll (NaN: none there), in values() order.
  std::vector<float> cursor_values(int which) const;
  const std::optional<CursorStatistics>& cursor_statistics() const { return statistics_; }

  QCustomPlot* plot() const { return plot_; }
  const journal::RunSummary* run() const { return run_ ? &*run_ : nullptr; }

 signals:
  void view_changed();
  void cursors_changed();
  void values_changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Cursor {
    qint64 t_ms = 0;
    std::vector<float> values;
  };
  void reload();
  // Each value's least and greatest per column of [from_ms, to_ms), from the polls.
  std::vector<std::vector<journal::Journal::Band>> read_bands(qint64 from_ms, qint64 to_ms,
                                                              int columns);
  void build_axes();
  void draw_marks();
  void draw_cursors();
  void fit_value_axes();
  void update_statistics();
  qint64 clamp_span(qint64* from, qint64* to) const;
  void on_press(QMouseEvent* event);
  void on_move(QMouseEvent* event);
  void on_release(QMouseEvent* event);
  void on_wheel(QWheelEvent* event);
  void on_double_click(QMouseEvent* event);

  QCustomPlot* plot_;
  TimeTicker* ticker_ = nullptr;
  std::vector<QCPAxis*> axes_;  // per value shown
  journal::Journal* journal_ = nullptr;
  std::optional<journal::RunSummary> run_;
  std::vector<int> values_{0};
  bool normalised_ = false;
  qint64 from_ = 0, to_ = 1;
  int columns_ = 0;
  bool single_polls_ = false;
  std::vector<std::pair<qint64, float>> drawn_polls_;
  std::vector<journal::Journal::Band> bands_;
  std::vector<std::pair<int, int>> joins_;
  std::vector<TrendMark> gap_marks_, acquisitions_, extra_;
  // The run's failed polls: columns of a minute or more do not know them.
  std::vector<qint64> failed_;
  std::optional<Cursor> cursors_[2];
  std::optional<CursorStatistics> statistics_;
  // Per value shown: the least and greatest in view (for the normalised view).
  std::vector<std::pair<double, double>> extents_;

  enum class Drag { None, Pan, Box } drag_ = Drag::None;
  QPoint press_at_;
  Qt::MouseButton press_button_ = Qt::NoButton;
  qint64 press_from_ = 0, press_to_ = 0;
  QCPItemRect* box_ = nullptr;
};

}  // namespace pq::journal_window

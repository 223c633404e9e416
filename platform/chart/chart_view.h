// The chart of every window: series of single-precision points drawn as lines
// or bars against one or more value axes, with a text label per point on the
// point axis. Series and points are numbered from 0; point p sits at x = p + 1.
//
// Setters change the data only; redraw() rebuilds the picture from it. The
// user zooms by dragging a rectangle with the left button; undo_zoom() shows
// everything again. While not zoomed, every redraw fits the whole data.
//
// A line is drawn as its pixels can show it: every point where a pixel
// column of the stretch shown holds at most two, else each column's lowest
// and highest value; zooming in shows every point of the stretch. A redraw
// thus costs about the same for a week of points as for a minute of them.
//
// A gap is a point without values (a poll that failed): it keeps its place
// and label on the point axis, every line breaks there, and a shaded band
// marks each stretch of gaps across the whole height of the plot. A value
// left alone between gaps is drawn as a dot. The value axes fit the values
// only.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSharedPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "platform/chart/point_store.h"

class QCPAxis;
class QPixmap;
class QCPBarsGroup;
class QCPGraph;
class QCPPainter;
class QCPRange;
class QCustomPlot;
class QMouseEvent;

namespace pq {

class PointLabelTicker;

enum class PlotMethod { Line, Bar };

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // Room for that many series and points; new points and series start at 0.
  void set_series_count(int count);
  int series_count() const;
  void set_point_count(int count);
  int point_count() const;

  // Out-of-range series or points are ignored (setters return false; the
  // value getter gives 0, the label getter an empty text).
  bool set_point_value(int series, int point, float value);
  float point_value(int series, int point) const;
  bool set_point_label(int point, const QString& label);
  QString point_label(int point) const;

  bool set_series_label(int series, const QString& label);
  QString series_label(int series) const;
  bool set_series_color(int series, const QColor& color);
  QColor series_color(int series) const;

  // Every point at once: values[series][point] and a label per point. The
  // labels give the point count; series missing or short are filled with 0,
  // series beyond the series count are ignored.
  void set_points(std::vector<std::vector<float>> values, QStringList labels);

  // One value per series (missing ones count 0) and the point's label, after
  // the last point. With a window length above 0 the oldest points scroll out
  // once there are more than that many.
  void append_point(const std::vector<float>& values, const QString& label);
  // A gap after the last point, labelled; it scrolls out like a point.
  void append_gap(const QString& label);
  bool is_gap(int point) const;
  void set_window_length(int points);
  int window_length() const { return window_length_; }

  // The shown series: clear the list, put a series in each slot, apply. Only
  // listed series are drawn, in slot order. Until the first apply all series
  // are shown. apply_shown_series() redraws.
  void clear_shown_series();
  void add_shown_series(int slot, int series);
  void apply_shown_series();
  std::vector<int> shown_series() const;

  // Series per value axis, in order: {1, 1} puts series 0 on axis 0 and
  // series 1 on axis 1; {2} both on axis 0. Series beyond the counted ones go
  // on the last axis; an empty grouping puts everything on axis 0.
  void set_axis_grouping(const std::vector<int>& series_per_axis);
  std::vector<int> axis_grouping() const { return grouping_; }
  int axis_of_series(int series) const;
  int value_axis_count() const;

  // The working axis is the one the following settings apply to.
  void set_working_axis(int axis);
  int working_axis() const { return working_axis_; }
  void set_axis_title(const QString& title);
  void set_axis_color(const QColor& color);
  void set_plot_method(PlotMethod method);
  QString axis_title(int axis) const;
  QColor axis_color(int axis) const;
  PlotMethod plot_method(int axis) const;

  // A limit drawn over the points of one value axis: a level per point (NaN:
  // none there) as a stepped line, each level one point wide, in the legend
  // under `label`. Kept until cleared; shown from the next redraw on.
  void set_limit_line(int axis, std::vector<float> levels, const QString& label,
                      const QColor& color);
  void clear_limit_line();
  const std::vector<float>& limit_line() const { return limit_.levels; }
  // The line as drawn by the last redraw (none when there was no limit then).
  QCPGraph* drawn_limit_line() const { return drawn_limit_; }

  // The bands over the gaps as the last picture drew them, in x (point p
  // covers p + 0.5 .. p + 1.5), and their colour.
  const std::vector<PointStore::Span>& drawn_gap_marks() const { return drawn_gaps_; }
  static QColor gap_mark_color();
  // The dots drawn for series `series` where a value stands alone between
  // gaps (none when the chart has no gaps).
  QCPGraph* drawn_dots(int series) const;

  // Rebuilds the picture from the data.
  void redraw();
  // Shows the whole chart again after a zoom.
  void undo_zoom();
  bool zoomed() const { return zoomed_; }
  // Zooms to the pixel rectangle, as dragging it with the pointer does.
  void zoom_to(const QRect& pixels);

  // Pixel position over the chart to the x value and the value of axis 0.
  QPointF pointer_to_data(double x, double y) const;
  QPoint last_pointer_position() const { return last_pointer_; }

  // Ranges shown now (axis = value axis number).
  QCPRange point_range() const;
  QCPRange value_range(int axis) const;

  QCustomPlot* plot() const { return plot_; }

  QSize sizeHint() const override { return {400, 300}; }
  QSize minimumSizeHint() const override { return {160, 120}; }

 signals:
  // button: Qt::MouseButton(s); modifiers: Qt::KeyboardModifiers; x, y: pixels.
  void pointer_moved(int button, int modifiers, int x, int y);
  void pointer_clicked(int button, int modifiers, int x, int y);

 private:
  struct AxisStyle {
    QString title;
    QColor color = Qt::black;
    PlotMethod method = PlotMethod::Line;
  };

  AxisStyle& style(int axis);
  void prepare_value_axes(int count);
  void build_plottables();
  void fit_all();
  // Gives each line the samples of the stretch shown now, unless it has them.
  void sample_lines();
  int sample_columns() const;
  class GapLayer;
  void draw_gap_marks(QCPPainter* painter);
  static QPixmap dot_picture(const QColor& color);
  void on_press(QMouseEvent* event);
  void on_move(QMouseEvent* event);
  void on_release(QMouseEvent* event);

  QCustomPlot* plot_;
  QSharedPointer<PointLabelTicker> ticker_;
  std::vector<QCPAxis*> value_axes_;
  QCPBarsGroup* bars_group_ = nullptr;

  PointStore points_;
  QStringList series_labels_;
  std::vector<QColor> series_colors_;
  int window_length_ = 0;

  // The lines drawn (series, graph) and what their samples were taken for.
  struct SampledLine {
    int series;
    QCPGraph* graph;
    QCPGraph* dots = nullptr;  // values alone between gaps
  };
  std::vector<SampledLine> lines_;
  struct SampleKey {
    double lower = 0, upper = 0;
    int columns = 0;
    bool operator==(const SampleKey&) const = default;
  };
  SampleKey sampled_for_;
  bool samples_stale_ = true;

  std::vector<int> pending_shown_;  // slot -> series, -1 = empty slot
  std::vector<int> shown_;
  bool shown_applied_ = false;

  struct LimitLine {
    int axis = 0;
    std::vector<float> levels;
    QString label;
    QColor color;
  };
  LimitLine limit_;
  QCPGraph* drawn_limit_ = nullptr;
  void build_limit_line();

  std::vector<int> grouping_;
  std::vector<AxisStyle> axis_styles_;
  int working_axis_ = 0;

  std::vector<PointStore::Span> drawn_gaps_;

  bool zoomed_ = false;
  QPoint last_pointer_;
  QPoint press_at_;
};

}  // namespace pq

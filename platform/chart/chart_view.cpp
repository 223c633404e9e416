/*
 * Draws the series of a PointStore on a QCustomPlot, as lines or bars, with point p standing at x
 * = p + 1. Setters for data and styles do not repaint; redraw() throws the plottables away and
 * builds axes, series and limit line afresh. Lines start empty and are filled by sample_lines(),
 * which runs after each layout and thins the points to suit the pixel columns. Gap bands come from
 * the same store but are painted by a layer of their own. While zoomed_ is set, redraw() leaves
 * the visible ranges alone.
 */
#include "platform/chart/chart_view.h"

#include <qcustomplot.h>

#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QVBoxLayout>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/point_label_ticker.h"

namespace pq {

namespace {

constexpr int kClickSlop = 3;  // pixels the pointer may travel in a click
constexpr int kMaxValueAxes = 16;
// A band over a gap is at least this wide, so that a single failed poll in
// a week of them still shows.
constexpr double kMinGapMarkPixels = 2.0;
// A value alone between gaps is a disc this wide.
constexpr int kDotPixels = 3;
const QString kGapLayer = QStringLiteral("gaps");

const QColor kDefaultColors[] = {Qt::red,      Qt::blue,       Qt::darkGreen, Qt::magenta,
                                 Qt::darkCyan, Qt::darkYellow, Qt::black,     Qt::darkRed};

// Colours repeat after the eighth: series 8 is red again.
QColor default_color(int series) {
  return kDefaultColors[series % (sizeof(kDefaultColors) / sizeof(kDefaultColors[0]))];
}

void paint_axis(QCPAxis* axis, const QColor& color) {
  axis->setBasePen(QPen(color));
  axis->setTickPen(QPen(color));
  axis->setSubTickPen(QPen(color));
  axis->setLabelColor(color);
  axis->setTickLabelColor(color);
}

}  // namespace

// The bands over the gaps, on a layer of their own between the grid and the
// lines, clipped to the plot.
class ChartView::GapLayer : public QCPLayerable {
 public:
  GapLayer(QCustomPlot* plot, ChartView* chart) : QCPLayerable(plot, kGapLayer), chart_(chart) {
    setParent(plot);
  }

 protected:
  QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
    painter->setAntialiasing(false);
  }
  void draw(QCPPainter* painter) override { chart_->draw_gap_marks(painter); }

 private:
  ChartView* chart_;
};

QColor ChartView::gap_mark_color() { return QColor(128, 128, 128, 80); }

ChartView::ChartView(QWidget* parent)
    : QWidget(parent), plot_(new QCustomPlot(this)), ticker_(nullptr) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_);

  ticker_ = QSharedPointer<PointLabelTicker>::create(plot_->xAxis);
  // The callbacks ask the store whenever ticks are made, so labels follow the data without being
  // handed over again.
  ticker_->set_labels([this] { return point_count(); }, [this](int p) { return point_label(p); });
  plot_->xAxis->setTicker(ticker_);
  // The range that fit_all() also gives for an empty chart: room for one point at x = 1.
  plot_->xAxis->setRange(0.5, 1.5);
  // Without tracking, moves arrive only while a button is held, and pointer_moved would stay
  // silent during plain hovering.
  plot_->setMouseTracking(true);
  plot_->setSelectionRectMode(QCP::srmZoom);
  plot_->legend->setVisible(false);
  // The left axis stays in the list from here on, so value_axes_ is never empty and front() can be
  // used.
  value_axes_.push_back(plot_->yAxis);
  axis_styles_.resize(1);
  bars_group_ = new QCPBarsGroup(plot_);
  bars_group_->setSpacingType(QCPBarsGroup::stAbsolute);
  bars_group_->setSpacing(0);
  // The layer has to exist before GapLayer is built, which joins it by name. The plot is the
  // parent of the new object and deletes it.
  plot_->addLayer(kGapLayer, plot_->layer(QStringLiteral("grid")), QCustomPlot::limAbove);
  new GapLayer(plot_, this);

  // The plot does the zooming itself; the flag only makes later redraws keep the chosen ranges.
  connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
          [this](const QRect&, QMouseEvent*) { zoomed_ = true; });
  // A zoom, a drag or a new size shows another stretch or another number of
  // pixel columns: the lines are sampled again once the picture is laid out,
  // before they are drawn.
  connect(plot_, &QCustomPlot::afterLayout, this, &ChartView::sample_lines);
  connect(plot_, &QCustomPlot::mousePress, this, &ChartView::on_press);
  connect(plot_, &QCustomPlot::mouseMove, this, &ChartView::on_move);
  connect(plot_, &QCustomPlot::mouseRelease, this, &ChartView::on_release);
}

ChartView::~ChartView() = default;

// --- data --------------------------------------------------------------------

void ChartView::set_series_count(int count) {
  // Series that remain keep their colour and label. New ones start with a default colour and an
  // empty label, which leaves them out of the legend.
  count = std::max(count, 0);
  const int old = series_count();
  points_.set_series_count(count);
  series_colors_.resize(count);
  for (int s = old; s < count; ++s) series_colors_[s] = default_color(s);
  while (series_labels_.size() < count) series_labels_.append(QString());
  while (series_labels_.size() > count) series_labels_.removeLast();
}

int ChartView::series_count() const { return points_.series_count(); }

void ChartView::set_point_count(int count) { points_.set_point_count(count); }

int ChartView::point_count() const { return points_.point_count(); }

void ChartView::set_points(std::vector<std::vector<float>> values, QStringList labels) {
  points_.assign(std::move(values), labels);
}

// An index outside the store changes nothing and returns false, as in the other setters that
// return bool.
bool ChartView::set_point_value(int series, int point, float value) {
  if (series < 0 || series >= series_count() || point < 0 || point >= point_count()) return false;
  points_.set_value(series, point, value);
  return true;
}

float ChartView::point_value(int series, int point) const {
  // Out of range reads as 0, the same as a stored zero.
  if (series < 0 || series >= series_count() || point < 0 || point >= point_count()) return 0;
  return points_.value(series, point);
}

bool ChartView::set_point_label(int point, const QString& label) {
  if (point < 0 || point >= point_count()) return false;
  points_.set_label(point, label);
  return true;
}

QString ChartView::point_label(int point) const {
  return point >= 0 && point < point_count() ? points_.label(point) : QString();
}

bool ChartView::set_series_label(int series, const QString& label) {
  if (series < 0 || series >= series_count()) return false;
  series_labels_[series] = label;
  return true;
}

QString ChartView::series_label(int series) const {
  return series >= 0 && series < series_count() ? series_labels_.at(series) : QString();
}

bool ChartView::set_series_color(int series, const QColor& color) {
  if (series < 0 || series >= series_count()) return false;
  series_colors_[series] = color;
  return true;
}

QColor ChartView::series_color(int series) const {
  return series >= 0 && series < series_count() ? series_colors_[series] : QColor();
}

void ChartView::append_point(const std::vector<float>& values, const QString& label) {
  points_.append(values, label);
  // With a window of 100, the 101st point pushes out the oldest, and the rest move down one index.
  // A window of 0 sets no limit.
  if (window_length_ > 0 && point_count() > window_length_)
    points_.drop_oldest(point_count() - window_length_);
}

// A gap takes up a point of its own, so it counts towards the window and can push out a real
// value.
void ChartView::append_gap(const QString& label) {
  points_.append_gap(label);
  if (window_length_ > 0 && point_count() > window_length_)
    points_.drop_oldest(point_count() - window_length_);
}

bool ChartView::is_gap(int point) const {
  return point >= 0 && point < point_count() && points_.is_gap(point);
}

// Points already stored stay until the next append trims them. Zero or a negative length lifts the
// limit.
void ChartView::set_window_length(int points) { window_length_ = std::max(points, 0); }

// --- shown series and axes ---------------------------------------------------

void ChartView::clear_shown_series() { pending_shown_.clear(); }

// Only collects the choice; apply_shown_series() puts it into effect. The slot, not the order of
// calls, sets the drawing order. Slots passed over hold -1 and are left out: filling slot 2 first
// leaves 0 and 1 empty.
void ChartView::add_shown_series(int slot, int series) {
  // The upper bound keeps a stray slot number from blowing up the vector.
  if (slot < 0 || slot >= 1024) return;
  if (slot >= static_cast<int>(pending_shown_.size())) pending_shown_.resize(slot + 1, -1);
  pending_shown_[slot] = series;
}

void ChartView::apply_shown_series() {
  // pending_shown_ is kept, so later additions build on this choice unless clear_shown_series()
  // comes first.
  shown_.clear();
  for (int series : pending_shown_)
    if (series >= 0) shown_.push_back(series);
  shown_applied_ = true;
  redraw();
}

std::vector<int> ChartView::shown_series() const {
  std::vector<int> result;
  // Before the first apply every series is shown; after it, an empty choice shows none.
  if (!shown_applied_) {
    for (int s = 0; s < series_count(); ++s) result.push_back(s);
    return result;
  }
  // Numbers beyond the present series count are skipped here but stay in shown_, so they show
  // again once the count grows.
  for (int series : shown_)
    if (series < series_count()) result.push_back(series);
  return result;
}

// The entries are counts, not series numbers: {2, 1} puts series 0 and 1 on axis 0 and series 2 on
// axis 1. A negative count becomes 0, which keeps the axis but gives it no series. Entries past
// kMaxValueAxes are ignored.
void ChartView::set_axis_grouping(const std::vector<int>& series_per_axis) {
  grouping_.clear();
  for (int count : series_per_axis) {
    if (static_cast<int>(grouping_.size()) == kMaxValueAxes) break;
    grouping_.push_back(std::max(count, 0));
  }
}

int ChartView::value_axis_count() const { return std::max<int>(1, grouping_.size()); }

// Adds up the group sizes until they pass the series number. A series beyond all groups lands on
// the last axis: with {2, 1}, series 5 goes to axis 1. Without grouping everything is on axis 0.
int ChartView::axis_of_series(int series) const {
  int first = 0;
  for (int axis = 0; axis < static_cast<int>(grouping_.size()); ++axis) {
    first += grouping_[axis];
    if (series < first) return axis;
  }
  return value_axis_count() - 1;
}

// Grows the list on demand, so the reference holds only until a later call grows it again. The
// axis must not be negative; working_axis_ is clamped for that reason.
ChartView::AxisStyle& ChartView::style(int axis) {
  if (axis >= static_cast<int>(axis_styles_.size())) axis_styles_.resize(axis + 1);
  return axis_styles_[axis];
}

// Selects the axis that set_axis_title(), set_axis_color() and set_plot_method() act on until the
// next call.
void ChartView::set_working_axis(int axis) {
  working_axis_ = std::clamp(axis, 0, kMaxValueAxes - 1);
}

void ChartView::set_axis_title(const QString& title) { style(working_axis_).title = title; }

void ChartView::set_axis_color(const QColor& color) { style(working_axis_).color = color; }

void ChartView::set_plot_method(PlotMethod method) { style(working_axis_).method = method; }

// The getters cannot grow the list as style() does, so an axis without a style yet answers with a
// default.
QString ChartView::axis_title(int axis) const {
  return axis >= 0 && axis < static_cast<int>(axis_styles_.size()) ? axis_styles_[axis].title
                                                                   : QString();
}

QColor ChartView::axis_color(int axis) const {
  return axis >= 0 && axis < static_cast<int>(axis_styles_.size()) ? axis_styles_[axis].color
                                                                   : QColor(Qt::black);
}

PlotMethod ChartView::plot_method(int axis) const {
  return axis >= 0 && axis < static_cast<int>(axis_styles_.size()) ? axis_styles_[axis].method
                                                                   : PlotMethod::Line;
}

// --- drawing -----------------------------------------------------------------

void ChartView::prepare_value_axes(int count) {
  QCPAxisRect* rect = plot_->axisRect();
  // Axis 0 is the left axis, axis 1 the right one, further axes stack on the
  // right. Only the stacked ones are ever removed.
  while (value_axes_.size() > 2 && static_cast<int>(value_axes_.size()) > count) {
    rect->removeAxis(value_axes_.back());
    value_axes_.pop_back();
  }
  // The right axis belongs to the plot: it leaves the list and is hidden below, but is not
  // removed, so it can be taken up again later.
  if (count < 2 && value_axes_.size() == 2) value_axes_.pop_back();
  if (count >= 2 && value_axes_.size() == 1) value_axes_.push_back(plot_->yAxis2);
  while (static_cast<int>(value_axes_.size()) < count)
    value_axes_.push_back(rect->addAxis(QCPAxis::atRight));
  plot_->yAxis2->setVisible(count >= 2);

  for (int axis = 0; axis < static_cast<int>(value_axes_.size()); ++axis) {
    const AxisStyle& s = style(axis);
    value_axes_[axis]->setVisible(true);
    value_axes_[axis]->setTickLabels(true);
    value_axes_[axis]->setLabel(s.title);
    paint_axis(value_axes_[axis], s.color);
  }
  QList<QCPAxis*> vertical(value_axes_.begin(), value_axes_.end());
  // Passed anew each time because the list of axes may have changed. The rectangle zoom works on
  // these axes; one left out would keep its range while the others moved.
  rect->setRangeZoomAxes({plot_->xAxis}, vertical);
  rect->setRangeDragAxes({plot_->xAxis}, vertical);
}

// Needs prepare_value_axes() to have run for the present grouping, since value_axes_ is indexed
// here without a check.
void ChartView::build_plottables() {
  const std::vector<int> shown = shown_series();

  int bar_series = 0;
  for (int series : shown)
    if (plot_method(axis_of_series(series)) == PlotMethod::Bar) ++bar_series;
  // Bars of several series stand side by side at each point.
  QCPBarsGroup* bars_group = bar_series > 1 ? bars_group_ : nullptr;

  bool any_label = false;
  // These entries point at graphs that clearPlottables() has deleted, so they must go before
  // anything is sampled.
  lines_.clear();
  samples_stale_ = true;
  const int points = point_count();
  for (int series : shown) {
    const int axis = axis_of_series(series);
    const QColor color = series_colors_[series];
    QCPAbstractPlottable* plottable = nullptr;
    if (plot_method(axis) == PlotMethod::Bar) {
      auto* bars = new QCPBars(plot_->xAxis, value_axes_[axis]);
      QVector<QCPBarsData> data(points);
      for (int p = 0; p < points; ++p) data[p] = {p + 1.0, points_.value(series, p)};
      // The keys already rise by 1, so the plot is told not to sort them.
      bars->data()->set(data, true);
      // The bars of one point share 0.8 of its width: four bar series get 0.2 each, and 0.2 stays
      // free before the next point.
      bars->setWidth(0.8 / std::max(1, bar_series));
      bars->setPen(QPen(color));
      bars->setBrush(color);
      if (bars_group) bars->setBarsGroup(bars_group);
      plottable = bars;
    } else {
      auto* graph = plot_->addGraph(plot_->xAxis, value_axes_[axis]);
      graph->setPen(QPen(color));
      // The samples are already what the pixels can show.
      graph->setAdaptiveSampling(false);
      // The graph holds no data yet; sample_lines() fills it through this entry.
      lines_.push_back({series, graph});
      plottable = graph;
    }
    plottable->setName(series_labels_.at(series));
    if (series_labels_.at(series).isEmpty())
      plottable->removeFromLegend();
    else
      any_label = true;
  }
  // A value between two gaps has no neighbour to join: a dot shows it. Only
  // a chart with gaps has them, after the lines.
  if (points_.has_gaps()) {
    for (SampledLine& line : lines_) {
      line.dots = plot_->addGraph(plot_->xAxis, line.graph->valueAxis());
      line.dots->setLineStyle(QCPGraph::lsNone);
      line.dots->setScatterStyle(QCPScatterStyle(dot_picture(series_colors_[line.series])));
      line.dots->removeFromLegend();
    }
  }
  // May be switched on again by build_limit_line(), which therefore has to run afterwards.
  plot_->legend->setVisible(any_label);
}

// A dot drawn once and copied to each place: a week's trend with failures
// spread all over it has a dot in every pixel column, and a disc drawn
// anew at each costs more than the rest of the redraw.
QPixmap ChartView::dot_picture(const QColor& color) {
  QPixmap dot(kDotPixels, kDotPixels);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(0, 0, kDotPixels, kDotPixels));
  return dot;
}

int ChartView::sample_columns() const {
  const int width = plot_->axisRect() ? plot_->axisRect()->width() : 0;
  // A plot not yet laid out may have hardly any width; the floor still gives fit_all() samples to
  // work with.
  return std::max(width, 100);
}

void ChartView::sample_lines() {
  const QCPRange range = plot_->xAxis->range();
  const SampleKey key{range.lower, range.upper, sample_columns()};
  // The same stretch at the same width needs no new samples. Changed data does not alter the key;
  // build_plottables() marks the samples stale, so new values show after redraw().
  if (!samples_stale_ && key == sampled_for_) return;
  samples_stale_ = false;
  sampled_for_ = key;
  std::vector<PointStore::Sample> samples;
  for (const SampledLine& line : lines_) {
    if (line.series >= series_count()) continue;  // series dropped since the redraw
    points_.sample(line.series, range.lower, range.upper, key.columns, samples);
    QVector<QCPGraphData> data(static_cast<int>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i)
      data[static_cast<int>(i)] = {samples[i].x, samples[i].value};
    line.graph->data()->set(data, true);
    if (!line.dots) continue;
    QVector<QCPGraphData> dots;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Alone means that each neighbour is NaN or absent. In 5, NaN, 7, NaN both values get a dot;
      // in 5, 6, NaN neither does, as a line joins them.
      const bool alone = !std::isnan(samples[i].value) &&
                         (i == 0 || std::isnan(samples[i - 1].value)) &&
                         (i + 1 == samples.size() || std::isnan(samples[i + 1].value));
      if (alone) dots.append({samples[i].x, samples[i].value});
    }
    line.dots->data()->set(dots, true);
  }
}

// Null when the series is not drawn as a line, or when there were no gaps at the last redraw.
QCPGraph* ChartView::drawn_dots(int series) const {
  for (const SampledLine& line : lines_)
    if (line.series == series) return line.dots;
  return nullptr;
}

void ChartView::draw_gap_marks(QCPPainter* painter) {
  const QCPRange range = plot_->xAxis->range();
  points_.gap_spans(range.lower, range.upper, sample_columns(), drawn_gaps_);
  if (drawn_gaps_.empty()) return;
  const QRect area = plot_->axisRect()->rect();
  // The bands as one clip region and a single fill: drawn one by one, each
  // translucent band is a fill of its own that the raster engine shares out
  // among its threads, and a thousand of them took a tenth of a second.
  // Bands that abut or overlap (widened to the least width) join.
  QVector<QRect> columns;
  columns.reserve(int(drawn_gaps_.size()));
  for (const PointStore::Span& span : drawn_gaps_) {
    double from = plot_->xAxis->coordToPixel(span.from);
    double to = plot_->xAxis->coordToPixel(span.to);
    // A band from 100.2 to 100.8 is widened around 100.5 to run from 99.5 to 101.5, and after
    // rounding covers pixels 99 to 101.
    if (to - from < kMinGapMarkPixels) {
      const double middle = (from + to) / 2;
      from = middle - kMinGapMarkPixels / 2;
      to = middle + kMinGapMarkPixels / 2;
    }
    const int left = std::max(int(std::floor(from)), area.left());
    // The right edge of a QRect is inclusive, hence the 1 taken off: a band from 10.0 to 14.0
    // fills pixels 10 to 13.
    const int right = std::min(int(std::ceil(to)) - 1, area.right());
    // Nothing of the band lies inside the plot.
    if (right < left) continue;
    // Compares with the last rectangle only, which relies on the spans coming in ascending order.
    // Pixels 10 to 13 and 14 to 16 become 10 to 16.
    if (!columns.isEmpty() && left <= columns.back().right() + 1)
      columns.back().setRight(std::max(columns.back().right(), right));
    else
      columns.append(QRect(QPoint(left, area.top()), QPoint(right, area.bottom())));
  }
  if (columns.isEmpty()) return;
  QRegion bands;
  // setRects() demands rectangles that are sorted and neither overlap nor touch sideways; the
  // joining above provides that.
  bands.setRects(columns.constData(), int(columns.size()));
  painter->save();
  painter->setClipRegion(bands, Qt::IntersectClip);
  painter->fillRect(area, gap_mark_color());
  painter->restore();
}

void ChartView::fit_all() {
  // Leaves half a point of room at both ends: 10 points give 0.5 to 10.5. This must precede the
  // sampling, which covers only the visible stretch.
  plot_->xAxis->setRange(0.5, std::max(point_count(), 1) + 0.5);
  // Each column's lowest and highest are among the samples: the value axes
  // fit the whole data.
  sample_lines();
  for (QCPAxis* axis : value_axes_) {
    // An axis without series keeps its range, as there is nothing to fit it to.
    if (axis->plottables().isEmpty()) continue;
    axis->rescale(true);
    QCPRange range = axis->range();
    // Five per cent on each side keeps extremes off the frame: 200 to 300 becomes 195 to 305. A
    // range of no size gets 1 each way instead.
    const double margin = range.size() > 0 ? range.size() * 0.05 : 1.0;
    axis->setRange(range.lower - margin, range.upper + margin);
  }
}

// Only stored here, one level per point with NaN for none; the next redraw() draws it. The axis is
// checked against the existing ones at that time.
void ChartView::set_limit_line(int axis, std::vector<float> levels, const QString& label,
                               const QColor& color) {
  limit_ = {std::max(axis, 0), std::move(levels), label, color};
}

void ChartView::clear_limit_line() { limit_ = {}; }

void ChartView::build_limit_line() {
  // The former graph went with clearPlottables(), so the pointer is reset before the early return
  // can leave it behind.
  drawn_limit_ = nullptr;
  if (limit_.levels.empty()) return;
  const int axis = std::min(limit_.axis, static_cast<int>(value_axes_.size()) - 1);
  auto* graph = plot_->addGraph(plot_->xAxis, value_axes_[axis]);
  // Each level one point wide; equal neighbours join, any other change of
  // level (or no level) breaks the line.
  QVector<QCPGraphData> data;
  const double gap = std::numeric_limits<double>::quiet_NaN();
  // Points beyond the last level get no line, and levels beyond the last point are ignored.
  const int points = std::min(point_count(), static_cast<int>(limit_.levels.size()));
  for (int p = 0; p < points; ++p) {
    const double level = limit_.levels[p];
    // Levels 5, 5, 7 give (0.5, 5), (1.5, 5), then only (2.5, 5) for the equal neighbour, then a
    // NaN at 2.5 and (2.5, 7), (3.5, 7). The NaN prevents a vertical stroke between 5 and 7.
    if (p > 0 && !std::isnan(level) && level == double(limit_.levels[p - 1])) {
      data.append({p + 1.5, level});
      continue;
    }
    if (p > 0) data.append({p + 0.5, gap});
    data.append({p + 0.5, level});
    data.append({p + 1.5, level});
  }
  graph->data()->set(data, true);
  QPen pen(limit_.color, 2);
  graph->setPen(pen);
  graph->setLineStyle(QCPGraph::lsLine);
  graph->setName(limit_.label);
  if (limit_.label.isEmpty()) graph->removeFromLegend();
  plot_->legend->setVisible(true);
  drawn_limit_ = graph;
}

void ChartView::redraw() {
  // Plottables go first, as they sit on axes that the next step may remove. The axes must then be
  // ready before series and limit line are attached, and fitting needs all of them in place.
  plot_->clearPlottables();
  prepare_value_axes(value_axis_count());
  build_plottables();
  build_limit_line();
  if (!zoomed_) fit_all();
  plot_->replot();
}

// Only the ranges change, so the plottables are kept and not rebuilt.
void ChartView::undo_zoom() {
  zoomed_ = false;
  fit_all();
  plot_->replot();
}

// Zooms from code as the pointer does on screen, all value axes together with the x axis. The
// rectangle is normalized, so its corners may come in either order.
void ChartView::zoom_to(const QRect& pixels) {
  QList<QCPAxis*> axes{plot_->xAxis};
  for (QCPAxis* axis : value_axes_) axes.append(axis);
  plot_->axisRect()->zoom(QRectF(pixels.normalized()), axes);
  zoomed_ = true;
  plot_->replot();
}

// The y value is read on the left axis, even when the series under the pointer belongs to another
// one.
QPointF ChartView::pointer_to_data(double x, double y) const {
  return {plot_->xAxis->pixelToCoord(x), value_axes_.front()->pixelToCoord(y)};
}

QCPRange ChartView::point_range() const { return plot_->xAxis->range(); }

QCPRange ChartView::value_range(int axis) const {
  // An axis that does not exist answers with an empty range, 0 to 0.
  if (axis < 0 || axis >= static_cast<int>(value_axes_.size())) return {};
  return value_axes_[axis]->range();
}

// --- pointer -----------------------------------------------------------------

void ChartView::on_press(QMouseEvent* event) {
  last_pointer_ = event->position().toPoint();
  // Kept until the release, which measures from here how far the pointer has travelled.
  press_at_ = last_pointer_;
}

void ChartView::on_move(QMouseEvent* event) {
  last_pointer_ = event->position().toPoint();
  emit pointer_moved(static_cast<int>(event->buttons().toInt()),
                     static_cast<int>(event->modifiers().toInt()), last_pointer_.x(),
                     last_pointer_.y());
}

void ChartView::on_release(QMouseEvent* event) {
  last_pointer_ = event->position().toPoint();
  // A drag is a zoom, not a click.
  if ((last_pointer_ - press_at_).manhattanLength() > kClickSlop) return;
  // The distance is the sum of both directions: 2 pixels across and 1 down is still a click, 2 and
  // 2 is not.
  emit pointer_clicked(static_cast<int>(event->button()),
                       static_cast<int>(event->modifiers().toInt()), last_pointer_.x(),
                       last_pointer_.y());
}

}  // namespace pq

/*
 * Draws the chosen values of one run over time and lets the pointer and keys zoom, pan and place
 * two cursors. Changes of span pass through zoom_to or show_whole_run into reload, which clears
 * the plot and rebuilds graphs, marks and cursors from the stored state. reload indexes axes_ by
 * position in values_, so build_axes has to run first whenever the values or the normalised state
 * change. Cursor statistics are read separately from the journal by update_statistics, and must be
 * current before cursors_changed is emitted because listeners read them back.
 */
#include "journal_window/trend_view.h"

#include <qcustomplot.h>

#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "journal_window/trend_values.h"
#include "platform/chart/time_ticker.h"

namespace pq::journal_window {

using namespace pq::journal;

namespace {

// The narrowest view: a few milliseconds around one poll.
constexpr qint64 kNarrowestMs = 10;
// Manhattan distance in pixels the pointer must travel before a press counts as a drag; below it,
// the release places a cursor.
constexpr int kDragPixels = 4;
// A NaN point makes QCustomPlot interrupt the graph's line, which is how breaks are drawn here.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour belongs to the position in the list, not to the value, so removing a value recolours
// those after it. The ninth position repeats the first colour.
QColor value_color(int slot) {
  static const QColor colors[] = {QColor(220, 0, 0),   QColor(0, 90, 200),  QColor(0, 150, 60),
                                  QColor(200, 120, 0), QColor(140, 0, 160), QColor(0, 150, 160),
                                  QColor(90, 90, 90),  QColor(160, 80, 40)};
  return colors[slot % static_cast<int>(std::size(colors))];
}

// The sign is taken from the seconds, since the hours alone would lose it: -1800 gives UTC-00:30
// and -12600 gives UTC-03:30.
QString offset_text(int offset_s) {
  const int minutes = std::abs(offset_s) / 60;
  return QStringLiteral("UTC%1%2:%3")
      .arg(offset_s < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// QCustomPlot's time axes count in seconds, the journal in milliseconds. time_at converts back, so
// the two must change together.
double key_of(qint64 t_ms) { return static_cast<double>(t_ms) / 1000.0; }

constexpr qint64 kMinuteMs = 60000;

// Rounds towards minus infinity where plain division rounds towards zero. For -1 and 60000 it
// gives -1 rather than 0, so times before 1970 fall into the right minute.
qint64 floor_div(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The columns inside a join (empty, the line runs across them).
std::vector<bool> joined_columns(const std::vector<Journal::Band>& bands) {
  // The ends of a join hold data and stay false: a join from column 3 to 6 marks 4 and 5.
  std::vector<bool> joined(bands.size(), false);
  for (const auto& [from, to] : joins_across_empty_columns(bands))
    for (int c = from + 1; c < to; ++c) joined[static_cast<std::size_t>(c)] = true;
  return joined;
}

}  // namespace

TrendView::TrendView(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
  setObjectName(QStringLiteral("picTrend"));
  setAccessibleName(tr("趋势"));
  // Low enough that the statistics shown under it after a report fit the
  // window without moving the buttons below.
  setMinimumSize(320, 150);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_);
  plot_->setObjectName(QStringLiteral("plotTrend"));
  // The plot must not take the focus, or the keys would not reach keyPressEvent of this widget.
  plot_->setFocusPolicy(Qt::NoFocus);
  auto ticker = QSharedPointer<TimeTicker>::create(plot_->xAxis);
  // The axis holds the shared pointer that keeps the ticker alive; giving the axis another ticker
  // would leave ticker_ dangling.
  ticker_ = ticker.data();
  plot_->xAxis->setTicker(ticker);
  plot_->xAxis->grid()->setVisible(true);
  plot_->yAxis->grid()->setVisible(true);
  plot_->legend->setVisible(true);
  plot_->legend->setFont(font());
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
  connect(plot_, &QCustomPlot::mousePress, this, &TrendView::on_press);
  connect(plot_, &QCustomPlot::mouseMove, this, &TrendView::on_move);
  connect(plot_, &QCustomPlot::mouseRelease, this, &TrendView::on_release);
  connect(plot_, &QCustomPlot::mouseWheel, this, &TrendView::on_wheel);
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, &TrendView::on_double_click);
  build_axes();
}

TrendView::~TrendView() = default;

void TrendView::show_run(Journal* journal, const std::optional<RunSummary>& run, int value) {
  // The same id in another journal is another run, so both are compared.
  const bool same_run = run && run_ && run->id == run_->id && journal == journal_;
  // Has to be asked before run_ is replaced, because zoomed compares the view with the bounds of
  // the run held at that moment.
  const bool zoomed_before = zoomed();
  journal_ = journal;
  run_ = run;
  // The chosen value moves to the front and the others keep their order: choosing 7 with 0,1,7
  // shown gives 7,0,1.
  if (!values_.empty() && values_.front() != value) {
    std::erase(values_, value);
    values_.insert(values_.begin(), value);
    build_axes();
  }
  // Cursors and marks are times within one run and mean nothing in the next. The acquisition ticks
  // are read here alone, so refreshing the same run keeps the ones already loaded.
  if (!same_run) {
    cursors_[0].reset();
    cursors_[1].reset();
    statistics_.reset();
    extra_.clear();  // marks of another run's assessment
    acquisitions_ = journal_ && run_ ? journal_window::acquisition_marks(*journal_, *run_)
                                     : std::vector<TrendMark>{};
  }
  // Read again on every call, since a refreshed run can have more failed polls. reload searches
  // this list by bisection and so relies on ascending times.
  failed_ = journal_ && run_ && run_->gaps > 0
                ? journal_->gap_times(run_->id, run_->first_ms, run_->last_ms + 1)
                : std::vector<qint64>{};
  if (run_ && run_->polls > 0) ticker_->set_utc_offset(run_->utc_offset_s);
  plot_->xAxis->setLabel(run_ ? tr("时间 (%1)").arg(offset_text(run_->utc_offset_s)) : tr("时间"));
  // A view that showed the whole run is not zoomed and takes the other branch, so it widens with a
  // run that has grown.
  if (same_run && zoomed_before) {
    // The same run again (another first value, the list refreshed): the view stays.
    zoom_to(from_, to_);
  } else {
    show_whole_run();
  }
  if (same_run) update_statistics();
  emit cursors_changed();
}

// Keeps the first occurrence of each valid index: 3,3,99,7 becomes 3,7. An empty result falls back
// to value 0, so values_.front() stays valid for callers. An unchanged list returns without a
// signal.
void TrendView::set_values(std::vector<int> values) {
  std::vector<int> kept;
  for (int v : values)
    if (v >= 0 && v < kPollValues && std::find(kept.begin(), kept.end(), v) == kept.end())
      kept.push_back(v);
  if (kept.empty()) kept.push_back(0);
  if (kept == values_) return;
  values_ = std::move(kept);
  build_axes();
  reload();
  update_statistics();
  emit values_changed();
  // The cursor readings are listed per shown value, so they change with the list even though the
  // cursors stay put.
  emit cursors_changed();
}

void TrendView::set_normalised(bool on) {
  if (on == normalised_) return;
  normalised_ = on;
  build_axes();
  reload();
}

// ---------------------------------------------------------------- the view

qint64 TrendView::clamp_span(qint64* from, qint64* to) const {
  // Works on a half-open span and keeps its length where it can, shifting it back into the run.
  // For a run of 0 to 1000, a request for 900 to 1100 becomes 800 to 1000.
  if (!run_ || run_->polls == 0) return 0;
  const qint64 first = run_->first_ms, end = run_->last_ms + 1;
  // A run shorter than the narrowest view lowers the lower limit to its own length; otherwise
  // std::clamp would get its limits in the wrong order.
  qint64 span = std::clamp(*to - *from, std::min(kNarrowestMs, end - first), end - first);
  *from = std::clamp(*from, first, end - span);
  *to = *from + span;
  return span;
}

// The common way in for wheel, keys, panning and the zoom box, so callers may pass reversed or
// outlying times and leave the limits to this method.
void TrendView::zoom_to(qint64 from_ms, qint64 to_ms) {
  if (!run_ || run_->polls == 0) return;
  if (to_ms < from_ms) std::swap(from_ms, to_ms);
  clamp_span(&from_ms, &to_ms);
  from_ = from_ms;
  to_ = to_ms;
  reload();
  emit view_changed();
}

// Keeps the time under the pointer at the same share of the width. In a view of 0 to 1000, halving
// around 250 gives 125 to 625, where 250 is again a quarter of the way in. Near the run's ends the
// clamping in zoom_to shifts the result.
void TrendView::zoom_by(double factor, qint64 around_ms) {
  const double span = static_cast<double>(to_ - from_);
  const double wanted = std::max<double>(kNarrowestMs, span * factor);
  const double share = span > 0 ? static_cast<double>(around_ms - from_) / span : 0.5;
  const auto from = static_cast<qint64>(std::llround(around_ms - share * wanted));
  zoom_to(from, from + static_cast<qint64>(std::llround(wanted)));
}

// A negative share moves to earlier times. At either end of the run the view stops with its length
// kept.
void TrendView::pan_by(double share) {
  const auto shift = static_cast<qint64>(std::llround(share * static_cast<double>(to_ - from_)));
  zoom_to(from_ + shift, to_ + shift);
}

void TrendView::show_whole_run() {
  if (run_ && run_->polls > 0) {
    // The whole span, the last poll included (one at the end of time too).
    from_ = run_->first_ms;
    to_ = std::min(run_->last_ms, std::numeric_limits<qint64>::max() - 1) + 1;
  } else {
    // A placeholder span that is not empty, so the axis still gets a proper range; reload reads no
    // polls for it.
    from_ = 0;
    to_ = 1;
  }
  reload();
  emit view_changed();
}

bool TrendView::zoomed() const {
  return run_ && run_->polls > 0 && (from_ != run_->first_ms || to_ != run_->last_ms + 1);
}

void TrendView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The number of columns comes from the width, so the bands must be read again for the new size.
  if (run_) reload();
}

// ------------------------------------------------------------------ reading

void TrendView::build_axes() {
  // Graphs refer to their axes and go first; the next reload adds them again.
  plot_->clearGraphs();
  QCPAxisRect* rect = plot_->axisRect();
  // The two built-in axes are kept for reuse. In normalised mode axes_ names yAxis once per value,
  // and this test also keeps such repeats from being removed.
  for (QCPAxis* a : axes_)
    if (a != plot_->yAxis && a != plot_->yAxis2) rect->removeAxis(a);
  axes_.clear();
  plot_->yAxis2->setVisible(false);
  if (normalised_) {
    plot_->yAxis->setLabel(tr("归一化"));
    plot_->yAxis->setLabelColor(Qt::black);
    // One entry per value even though the axis is shared, because reload looks up axes_[i] for
    // each graph.
    for (std::size_t i = 0; i < values_.size(); ++i) axes_.push_back(plot_->yAxis);
    return;
  }
  for (std::size_t i = 0; i < values_.size(); ++i) {
    // Positions alternate sides: the first value left, the second right, the third on a new axis
    // left, the fourth right.
    QCPAxis* axis = i == 0   ? plot_->yAxis
                    : i == 1 ? plot_->yAxis2
                             : rect->addAxis(i % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
    axis->setVisible(true);
    axis->setLabel(trend_value_title(values_[i]));
    const QColor color = value_color(static_cast<int>(i));
    axis->setLabelColor(color);
    axis->setTickLabelColor(color);
    axis->setBasePen(QPen(color));
    axis->setTickPen(QPen(color));
    axes_.push_back(axis);
  }
}

void TrendView::reload() {
  columns_ = std::max(1, width());
  bands_.clear();
  joins_.clear();
  drawn_polls_.clear();
  gap_marks_.clear();
  single_polls_ = false;
  plot_->clearGraphs();
  plot_->clearItems();
  // clearItems has just deleted the zoom box. on_move makes a new one if a box is being dragged.
  box_ = nullptr;
  std::vector<QVector<double>> keys(values_.size()), points(values_.size());
  if (journal_ && run_ && run_->polls > 0 && to_ > from_) {
    // No more polls than columns: the polls themselves.
    std::vector<PollRow> rows;
    bool dense = false;
    journal_->read_polls(run_->id, from_, to_, [&](const PollRow& row) {
      // Collects at most one poll per column and gives up when another arrives: with 800 columns,
      // 800 polls are drawn singly and the 801st makes the view dense.
      if (static_cast<int>(rows.size()) >= columns_) {
        dense = true;
        return false;
      }
      rows.push_back(row);
      return true;
    });
    // The columns the view is read in: its pixels; for a long view whole
    // minutes each, aligned to minutes (the journal keeps each minute's least
    // and greatest value, so no poll is read for them).
    qint64 col_from = from_, col_to = to_;
    int cols = columns_;
    const qint64 first_minute = floor_div(from_, kMinuteMs);
    const qint64 minutes = floor_div(to_ + kMinuteMs - 1, kMinuteMs) - first_minute;
    // Minute columns are used once there is about one minute for every three pixels. With 800
    // columns and 2000 minutes, each column takes 3 minutes, leaving 667 columns that cover 2001
    // minutes, so the last one can reach past the view.
    const bool by_minutes = dense && minutes >= columns_ / 3;
    if (by_minutes) {
      const qint64 per = (minutes + columns_ - 1) / columns_;
      cols = static_cast<int>((minutes + per - 1) / per);
      col_from = first_minute * kMinuteMs;
      col_to = col_from + cols * per * kMinuteMs;
    }
    std::vector<std::vector<Journal::Band>> all(values_.size());
    // A dense but short view needs the polls themselves, and one pass serves every value. When the
    // polls are drawn singly, just the first value is decimated, to fill bands_ and joins_.
    if (dense && !by_minutes) {
      all = read_bands(col_from, col_to, cols);
    } else {
      for (std::size_t i = 0; i < (dense ? values_.size() : 1); ++i)
        all[i] = journal_->decimate(run_->id, values_[i], col_from, col_to, cols);
    }
    bands_ = all.front();
    joins_ = joins_across_empty_columns(bands_);
    const double span = static_cast<double>(col_to - col_from);
    auto column_ms = [&](double c) {
      return static_cast<qint64>(std::llround(static_cast<double>(col_from) + span * c / cols));
    };
    if (!dense) {
      single_polls_ = true;
      for (std::size_t i = 0; i < values_.size(); ++i)
        for (const PollRow& row : rows) {
          keys[i].append(key_of(row.t_ms));
          // A failed poll keeps its place in time but breaks the line.
          points[i].append(row.gap ? kNaN : row.values[values_[i]]);
          if (i == 0 && !row.gap) drawn_polls_.emplace_back(row.t_ms, row.values[values_[i]]);
        }
      // Each stretch of failed polls, halfway to the polls around it.
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].gap) continue;
        std::size_t e = r;
        while (e + 1 < rows.size() && rows[e + 1].gap) ++e;
        // With good polls at 1000 and 4000 and failed ones at 2000 and 3000, the band runs from
        // 1500 to 3500. Where the stretch meets the edge of the rows read there is no neighbour,
        // and half a second is added instead.
        const qint64 from = r > 0 ? (rows[r - 1].t_ms + rows[r].t_ms) / 2 : rows[r].t_ms - 500;
        const qint64 to =
            e + 1 < rows.size() ? (rows[e].t_ms + rows[e + 1].t_ms) / 2 : rows[e].t_ms + 500;
        gap_marks_.push_back({TrendMark::Band, from, to, tr("召测失败"), gap_band_color()});
        r = e;
      }
    } else {
      for (std::size_t i = 0; i < values_.size(); ++i) {
        const std::vector<Journal::Band>& bands = all[i];
        const std::vector<bool> joined = joined_columns(bands);
        for (int c = 0; c < cols; ++c) {
          const Journal::Band& b = bands[static_cast<std::size_t>(c)];
          const double key = static_cast<double>(column_ms(c + 0.5)) / 1000.0;
          // Least above greatest marks a column without a reading. It breaks the line unless it
          // lies inside a join, where adding no point lets the line run across.
          if (b.min > b.max) {
            if (!joined[static_cast<std::size_t>(c)]) {
              keys[i].append(key);
              points[i].append(kNaN);
            }
            continue;
          }
          // A column with a failed poll gets a NaN on both sides, so its own readings are still
          // drawn but not connected to the neighbours.
          if (b.breaks) {
            keys[i].append(key);
            points[i].append(kNaN);
          }
          // Two points at the same key draw the column as a vertical stroke from least to
          // greatest.
          keys[i].append(key);
          points[i].append(b.min);
          if (b.max != b.min) {
            keys[i].append(key);
            points[i].append(b.max);
          }
          if (b.breaks) {
            keys[i].append(key);
            points[i].append(kNaN);
          }
        }
      }
      // Stretches of columns without a line that hold a failed poll.
      std::vector<bool> failed(static_cast<std::size_t>(cols), false);
      for (int c = 0; c < cols; ++c)
        failed[static_cast<std::size_t>(c)] = bands_[static_cast<std::size_t>(c)].breaks;
      // Marks the columns of the known failed polls too, besides those whose band reports a break.
      for (auto t = std::lower_bound(failed_.begin(), failed_.end(), col_from);
           t != failed_.end() && *t < col_to; ++t) {
        const double at = static_cast<double>(*t - col_from) / span * cols;
        // Clamped because rounding in floating point could put a time near the end one column too
        // far.
        failed[static_cast<std::size_t>(std::clamp(static_cast<int>(at), 0, cols - 1))] = true;
      }
      const std::vector<bool> joined = joined_columns(bands_);
      auto unlined = [&](int k) {
        const auto i = static_cast<std::size_t>(k);
        return failed[i] || (bands_[i].min > bands_[i].max && !joined[i]);
      };
      for (int c = 0; c < cols;) {
        if (!unlined(c)) {
          ++c;
          continue;
        }
        int e = c;
        bool any = false;
        // Empty columns next to a failed one are shaded with it, but a stretch without a failed
        // poll gets no band. The first column is already known to be unlined, so e moves past c
        // and the outer loop advances.
        for (; e < cols && unlined(e); ++e) any = any || failed[static_cast<std::size_t>(e)];
        if (any)
          gap_marks_.push_back(
              {TrendMark::Band, column_ms(c), column_ms(e), tr("召测失败"), gap_band_color()});
        c = e;
      }
    }
  }
  // Scaled to each value's own extent when normalised.
  extents_.assign(values_.size(), {0.0, 0.0});
  for (std::size_t i = 0; i < values_.size(); ++i) {
    double lo = INFINITY, hi = -INFINITY;
    for (double v : points[i])
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    // Kept in the value's own units, before the scaling below. Without a finite point lo stays
    // above hi, which fit_value_axes takes as no data.
    extents_[i] = {lo, hi};
    // A value between 218 and 222 maps 220 to 0.5. A constant value is put at 0.5 as well, which
    // avoids dividing by zero.
    if (normalised_ && lo <= hi)
      for (double& v : points[i])
        if (std::isfinite(v)) v = hi > lo ? (v - lo) / (hi - lo) : 0.5;
  }
  // Drawing follows the order of creation, so the bands lie under the graphs and the cursors,
  // added last, lie over them.
  draw_marks();
  for (std::size_t i = 0; i < values_.size(); ++i) {
    QCPGraph* g = plot_->addGraph(plot_->xAxis, axes_[i]);
    g->setName(trend_value_title(values_[i]));
    g->setPen(QPen(value_color(static_cast<int>(i)), 1));
    g->setAdaptiveSampling(false);
    if (single_polls_) g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 4));
    // The flag says the keys are already in order. Sorting again could also mix up the points that
    // share one column's key, where NaN, least and greatest must keep their sequence.
    g->setData(keys[i], points[i], true);
  }
  plot_->xAxis->setRange(key_of(from_), key_of(to_));
  fit_value_axes();
  draw_cursors();
  plot_->replot();
}

std::vector<std::vector<Journal::Band>> TrendView::read_bands(qint64 from_ms, qint64 to_ms,
                                                              int columns) {
  // Every value shown in one pass over the polls, in the journal's columns.
  std::vector<std::vector<Journal::Band>> all(
      values_.size(), std::vector<Journal::Band>(static_cast<std::size_t>(columns),
                                                 Journal::Band{INFINITY, -INFINITY}));
  // Converted before subtracting, so widely separated times cannot overflow the integer.
  const double span = static_cast<double>(to_ms) - static_cast<double>(from_ms);
  journal_->read_polls(run_->id, from_ms, to_ms, [&](const PollRow& row) {
    const double at =
        (static_cast<double>(row.t_ms) - static_cast<double>(from_ms)) / span * columns;
    // Limited as a double first, because converting an out-of-range double to int is undefined,
    // then to the last column. Over 0 to 1000 in 10 columns, a poll at 250 falls in column 2.
    const auto c = static_cast<std::size_t>(
        std::clamp(static_cast<int>(std::clamp(at, 0.0, double(columns))), 0, columns - 1));
    for (std::size_t i = 0; i < values_.size(); ++i) {
      Journal::Band& b = all[i][c];
      // A failed poll breaks the line of every value, whereas a single non-finite reading is
      // merely left out of its own band.
      if (row.gap) {
        b.breaks = true;
        continue;
      }
      const float v = row.values[values_[i]];
      if (!std::isfinite(v)) continue;
      b.min = std::min(b.min, v);
      b.max = std::max(b.max, v);
    }
    return true;
  });
  return all;
}

void TrendView::fit_value_axes() {
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    QCPAxis* axis = axes_[i];
    if (normalised_) {
      axis->setRange(-0.05, 1.05);
      continue;
    }
    const auto [lo, hi] = extents_[i];
    if (lo > hi) {
      axis->setRange(0, 1);
      continue;
    }
    // Readings from 100 to 300 get a margin of 10 at each end. A constant 220 has no extent, so it
    // gets 2.7 instead, giving 217.3 to 222.7.
    const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1e-6, std::abs(hi) * 0.01 + 0.5);
    axis->setRange(lo - margin, hi + margin);
  }
}

// Replaces the earlier list. The marks stay through zooming and refreshing until the next call or
// until show_run changes to another run.
void TrendView::set_extra_marks(std::vector<TrendMark> marks) {
  extra_ = std::move(marks);
  reload();
}

void TrendView::draw_marks() {
  auto band = [&](const TrendMark& m) {
    auto* r = new QCPItemRect(plot_);
    r->setClipToAxisRect(true);
    // Time positions the mark across and a fraction of the axis rectangle positions it vertically,
    // so changing value scales do not move it.
    for (QCPItemPosition* p : {r->topLeft, r->bottomRight}) {
      p->setAxes(plot_->xAxis, plot_->yAxis);
      p->setTypeX(QCPItemPosition::ptPlotCoords);
      p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    r->topLeft->setCoords(key_of(m.from_ms), 0);
    // An empty or reversed band is drawn one millisecond wide.
    r->bottomRight->setCoords(key_of(std::max(m.to_ms, m.from_ms + 1)), 1);
    r->setPen(Qt::NoPen);
    r->setBrush(m.color);
  };
  auto tick = [&](const TrendMark& m) {
    auto* l = new QCPItemLine(plot_);
    for (QCPItemPosition* p : {l->start, l->end}) {
      p->setAxes(plot_->xAxis, plot_->yAxis);
      p->setTypeX(QCPItemPosition::ptPlotCoords);
      p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    // Fraction 1 is the bottom edge, so a tick rises from the time axis over 6% of the height.
    l->start->setCoords(key_of(m.from_ms), 1);
    l->end->setCoords(key_of(m.from_ms), 0.94);
    l->setPen(QPen(m.color, 3));
  };
  for (const std::vector<TrendMark>* list : {&gap_marks_, &acquisitions_, &extra_})
    for (const TrendMark& m : *list) {
      // Applies to ticks as well, so a tick needs its to_ms set equal to from_ms; left at 0 it
      // would count as ending before the view.
      if (m.to_ms < from_ || m.from_ms > to_) continue;
      m.kind == TrendMark::Band ? band(m) : tick(m);
    }
}

QStringList TrendView::time_labels() const { return plot_->xAxis->tickVectorLabels().toList(); }

int TrendView::x_of(qint64 t_ms) const {
  return plot_->x() + static_cast<int>(std::lround(plot_->xAxis->coordToPixel(key_of(t_ms))));
}

// Takes x in this widget's coordinates, as x_of returns it. Plot events carry the plot's own
// coordinates, so the handlers add plot_->x() before calling.
qint64 TrendView::time_at(int x) const {
  return static_cast<qint64>(std::llround(plot_->xAxis->pixelToCoord(x - plot_->x()) * 1000));
}

// ------------------------------------------------------------------ cursors

void TrendView::set_cursor(int which, qint64 t_ms) {
  if (which < 0 || which > 1 || !journal_ || !run_ || run_->polls == 0) return;
  // The nearest good poll, looked for a few columns either way, then wider.
  const qint64 column = std::max<qint64>(1, (to_ - from_) / std::max(1, columns_));
  std::optional<PollRow> best;
  // In a view of 800000 ms over 800 columns the first search reaches 4000 ms either way, the
  // second 802000 ms. The second runs just when the first met no good poll.
  for (qint64 reach : {std::max<qint64>(2000, 4 * column), to_ - from_ + 2000}) {
    journal_->read_polls(run_->id, t_ms - reach, t_ms + reach + 1, [&](const PollRow& row) {
      if (!row.gap && (!best || std::llabs(row.t_ms - t_ms) < std::llabs(best->t_ms - t_ms)))
        best = row;
      return true;
    });
    if (best) break;
  }
  // Without a good poll in reach, a cursor set earlier stays where it was.
  if (!best) return;
  Cursor c;
  c.t_ms = best->t_ms;
  // Every value of the poll is copied, not just the shown ones, so choosing other values later
  // needs no new read for the cursors.
  for (int v = 0; v < kPollValues; ++v) c.values.push_back(best->values[v]);
  cursors_[which] = std::move(c);
  update_statistics();
  reload();
  emit cursors_changed();
}

void TrendView::clear_cursors() {
  cursors_[0].reset();
  cursors_[1].reset();
  statistics_.reset();
  reload();
  emit cursors_changed();
}

std::optional<qint64> TrendView::cursor(int which) const {
  if (which < 0 || which > 1 || !cursors_[which]) return std::nullopt;
  return cursors_[which]->t_ms;
}

// Gives one entry per shown value even without a cursor, then filled with NaN, so callers can
// index it by position.
std::vector<float> TrendView::cursor_values(int which) const {
  std::vector<float> out;
  for (int v : values_)
    out.push_back(which >= 0 && which <= 1 && cursors_[which]
                      ? cursors_[which]->values[static_cast<std::size_t>(v)]
                      : NAN);
  return out;
}

void TrendView::update_statistics() {
  statistics_.reset();
  if (!cursors_[0] || !cursors_[1] || !journal_ || !run_) return;
  CursorStatistics s;
  // The cursors may stand in either order, and the polls under both are counted: at 5000 and 2000
  // the read covers 2000 up to but not including 5001.
  s.from_ms = std::min(cursors_[0]->t_ms, cursors_[1]->t_ms);
  s.to_ms = std::max(cursors_[0]->t_ms, cursors_[1]->t_ms);
  std::vector<quality::ValueStatistics> each(values_.size());
  journal_->read_polls(run_->id, s.from_ms, s.to_ms + 1, [&](const PollRow& row) {
    // Failed polls are counted apart and kept out of the values, so they do not distort the mean
    // or the percentile.
    if (row.gap) {
      ++s.gaps;
      return true;
    }
    ++s.polls;
    for (std::size_t i = 0; i < values_.size(); ++i) each[i].add(row.values[values_[i]]);
    return true;
  });
  for (std::size_t i = 0; i < values_.size(); ++i)
    s.values.emplace_back(values_[i], each[i].summary());
  statistics_ = std::move(s);
}

void TrendView::draw_cursors() {
  for (int which = 0; which < 2; ++which) {
    if (!cursors_[which]) continue;
    const Cursor& c = *cursors_[which];
    const QColor color = which == 0 ? QColor(0, 0, 0) : QColor(80, 80, 200);
    auto* line = new QCPItemStraightLine(plot_);
    // Two points at the same time fix a vertical line; it extends over the full height whatever
    // their value coordinates.
    line->point1->setCoords(key_of(c.t_ms), 0);
    line->point2->setCoords(key_of(c.t_ms), 1);
    line->setPen(QPen(color, 1, Qt::DashLine));
    auto* text = new QCPItemText(plot_);
    text->setClipToAxisRect(true);
    text->position->setAxes(plot_->xAxis, plot_->yAxis);
    text->position->setTypeX(QCPItemPosition::ptPlotCoords);
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    // The labels start at different heights so that cursors close together remain easier to read.
    text->position->setCoords(key_of(c.t_ms), which == 0 ? 0.08 : 0.45);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setPadding(QMargins(4, 2, 4, 2));
    text->setBrush(QColor(255, 255, 255, 220));
    text->setPen(QPen(color));
    text->setColor(color);
    QStringList lines{tr("光标%1 %2")
                          .arg(which + 1)
                          .arg(QDateTime::fromMSecsSinceEpoch(c.t_ms, Qt::OffsetFromUTC,
                                                              run_ ? run_->utc_offset_s : 0)
                                   .toString(QStringLiteral("MM-dd HH:mm:ss.zzz")))};
    for (int v : values_)
      lines << QStringLiteral("%1 %2 %3")
                   .arg(trend_value_name(v))
                   .arg(static_cast<double>(c.values[static_cast<std::size_t>(v)]), 0, 'g', 6)
                   .arg(trend_value_unit(v));
    text->setText(lines.join(QLatin1Char('\n')));
  }
}

// -------------------------------------------------------------- the pointer

void TrendView::on_press(QMouseEvent* event) {
  // The plot itself refuses the focus, so a click has to hand it to this widget for the keys to
  // work.
  setFocus(Qt::MouseFocusReason);
  press_at_ = event->pos();
  press_button_ = event->button();
  press_from_ = from_;
  press_to_ = to_;
  drag_ = Drag::None;
}

void TrendView::on_move(QMouseEvent* event) {
  if (press_button_ == Qt::NoButton) return;
  if (drag_ == Drag::None) {
    if ((event->pos() - press_at_).manhattanLength() < kDragPixels) return;
    // Decided once when the threshold is passed: releasing Shift halfway does not turn a zoom box
    // into a pan.
    const bool box = press_button_ == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
    drag_ = box ? Drag::Box : Drag::Pan;
  }
  if (drag_ == Drag::Pan) {
    const double per_pixel =
        static_cast<double>(press_to_ - press_from_) / std::max(1, plot_->axisRect()->width());
    // Measured from the press, not from the previous move, so rounding does not add up. With 100
    // ms per pixel, dragging 50 pixels to the right shows times 5000 ms earlier.
    const auto shift =
        static_cast<qint64>(std::llround((press_at_.x() - event->pos().x()) * per_pixel));
    zoom_to(press_from_ + shift, press_to_ + shift);
    return;
  }
  if (!box_) {
    box_ = new QCPItemRect(plot_);
    box_->setObjectName(QStringLiteral("zoomBox"));
    for (QCPItemPosition* p : {box_->topLeft, box_->bottomRight})
      p->setType(QCPItemPosition::ptAbsolute);
    box_->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    box_->setBrush(QColor(0, 0, 255, 30));
  }
  const QRect area = plot_->axisRect()->rect();
  box_->topLeft->setCoords(std::min(press_at_.x(), event->pos().x()), area.top());
  box_->bottomRight->setCoords(std::max(press_at_.x(), event->pos().x()), area.bottom());
  // Redraws without reload, which would read the journal again and delete the box.
  plot_->replot();
}

void TrendView::on_release(QMouseEvent* event) {
  const Qt::MouseButton button = press_button_;
  press_button_ = Qt::NoButton;
  // The drag state is cleared before acting on it, so the next press starts afresh. A finished pan
  // needs nothing more, since on_move has already moved the view.
  const Drag drag = std::exchange(drag_, Drag::None);
  if (drag == Drag::Box) {
    const int a = std::min(press_at_.x(), event->pos().x());
    const int b = std::max(press_at_.x(), event->pos().x());
    zoom_to(time_at(a + plot_->x()), time_at(b + plot_->x()));
  } else if (drag == Drag::None && (button == Qt::LeftButton || button == Qt::RightButton)) {
    set_cursor(button == Qt::LeftButton ? 0 : 1, time_at(event->pos().x() + plot_->x()));
  }
}

void TrendView::on_wheel(QWheelEvent* event) {
  // A standard wheel notch is 120 units. One notch up scales the span by 0.8, two by 0.64, and one
  // down by 1.25.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  zoom_by(std::pow(0.8, steps), time_at(static_cast<int>(event->position().x()) + plot_->x()));
}

void TrendView::on_double_click(QMouseEvent*) {
  // A release still follows the double click; with no button recorded it does not place a cursor.
  press_button_ = Qt::NoButton;
  show_whole_run();
}

void TrendView::keyPressEvent(QKeyEvent* event) {
  // Half the span is added to the start, rather than halving the sum of both ends, which could
  // overflow for extreme times.
  const qint64 centre = from_ + (to_ - from_) / 2;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoom_by(0.5, centre);
      return;
    case Qt::Key_Minus:
      zoom_by(2.0, centre);
      return;
    case Qt::Key_Left:
      pan_by(-0.2);
      return;
    case Qt::Key_Right:
      pan_by(0.2);
      return;
    case Qt::Key_Home:
      show_whole_run();
      return;
    default:
      // Keys not used here go on to the base class, so the parent widget can still handle them.
      QWidget::keyPressEvent(event);
  }
}

}  // namespace pq::journal_window

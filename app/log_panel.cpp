/*
 * Shows polls in a live panel, a log table and a two-curve trend chart. show_poll writes straight
 * into the workbooks and appends the chart point, but for the views it just notes what changed;
 * schedule_refresh decides when refresh_grids and the chart's redraw make it visible. The changed
 * flags, the changed row range and the row to select are the state shared between these steps, and
 * each is reset once it has been shown.
 */
#include "app/log_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/live_panel_layout.h"
#include "live/live_block.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "widgets/control_names.h"

namespace pq::app {

namespace {

// 7 * 24 * 3600 = 604800 points.
constexpr int kTrendPoints = 7 * 24 * 3600;
// Polls back to back have the window redrawn at most this often (live
// panel, log table scrolled to the new row, trend): a screen shows no more,
// and the time goes to the polls.
constexpr qint64 kRefreshSpacingMs = 40;

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  live_grid_ = named(new SpreadsheetGrid(this), QStringLiteral("F1Book1(0)"));
  live_grid_->set_shown_extent(kLivePanelRows, kLivePanelColumns);
  for (const live::CellText& label : live_panel_labels())
    live_grid_->set_text(label.row, label.col, label.text);
  // A panel, not a sheet: no headers, every row in sight.
  QTableView* panel = live_grid_->view();
  panel->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  panel->horizontalHeader()->hide();
  panel->verticalHeader()->hide();
  panel->verticalHeader()->setDefaultSectionSize(panel->fontMetrics().height() + 3);
  panel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows' height plus the frame at top and bottom and 2 spare pixels. The scroll bars are off,
  // so a row that did not fit would have no bar to reach it by.
  live_grid_->setFixedHeight(kLivePanelRows * panel->verticalHeader()->defaultSectionSize() +
                             2 * panel->frameWidth() + 2);
  column->addWidget(live_grid_, 0);

  auto* clear_row = new QHBoxLayout;
  clear_button_ =
      named(new QPushButton(tr("清除"), this), QStringLiteral("Command1(10)"), tr("清除"));
  connect(clear_button_, &QPushButton::clicked, this, &LogPanel::clear_log);
  clear_row->addStretch(1);
  clear_row->addWidget(clear_button_);
  column->addLayout(clear_row);

  log_grid_ = named(new SpreadsheetGrid(this), QStringLiteral("F1Book1(1)"));
  Workbook log_book;
  live::init_log_sheet(log_book);
  log_grid_->set_workbook(std::move(log_book));
  log_grid_->set_shown_extent(live::kLogLastRow, live::kLogColumns);
  // The first column is sized from a sample time stamp measured in the panel's font, so its width
  // follows the font.
  log_grid_->view()->setColumnWidth(
      0, QFontMetrics(font()).horizontalAdvance(QStringLiteral("00-00 00:00:00")) + 16);
  column->addWidget(log_grid_, 4);

  auto* chart_row = new QHBoxLayout;
  chart_ = named(new ChartView(this), QStringLiteral("Pego1"));
  chart_row->addWidget(chart_, 1);
  auto* chart_controls = new QVBoxLayout;
  const char* curve_captions[] = {"U:", "I:"};
  for (int i = 0; i < 2; ++i) {
    const QString caption = QString::fromLatin1(curve_captions[i]);
    curve_boxes_[i] =
        named(new QCheckBox(caption, this), QStringLiteral("Check2(%1)").arg(i), caption);
    curve_boxes_[i]->setChecked(true);
    // clicked comes from the user's clicks and not from setChecked, so ticking a box again in
    // on_curve_box does not call the slot a second time.
    connect(curve_boxes_[i], &QCheckBox::clicked, this, [this, i] { on_curve_box(i); });
    chart_controls->addWidget(curve_boxes_[i]);
  }
  auto* zoom_reset = named(new QPushButton(QStringLiteral("100%"), this),
                           QStringLiteral("Command4"), QStringLiteral("100%"));
  connect(zoom_reset, &QPushButton::clicked, this, [this] { chart_->undo_zoom(); });
  chart_controls->addWidget(zoom_reset);
  chart_controls->addStretch(1);
  chart_row->addLayout(chart_controls);
  column->addLayout(chart_row, 4);

  refresh_timer_ = new QTimer(this);
  // Single shot: the timer runs just when a poll or gap has asked for a refresh, and an idle panel
  // does no work.
  refresh_timer_->setSingleShot(true);
  connect(refresh_timer_, &QTimer::timeout, this, [this] {
    // The spacing counts from this timeout, even when schedule_refresh has already shown the
    // grids. In that case refresh_grids finds its marks clear, unless another poll came in
    // between, and the trend is what remains to be drawn.
    since_refresh_.start();
    refresh_grids();
    if (trend_changed_) chart_->redraw();
    trend_changed_ = false;
  });

  chart_init();
  log_row_.reset();
}

void LogPanel::chart_init() {
  chart_->set_series_count(2);
  chart_->set_point_count(0);
  chart_->set_series_label(0, QStringLiteral("U"));
  chart_->set_series_color(0, QColor(255, 0, 0));
  chart_->set_series_label(1, QStringLiteral("I"));
  chart_->set_series_color(1, QColor(0, 0, 255));
  // Voltage and current differ by two orders of magnitude: one axis each.
  chart_->set_axis_grouping({1, 1});
  // The title and colour calls name no axis and apply to the working axis, so each axis is made
  // the working one before its pair of calls.
  chart_->set_working_axis(0);
  chart_->set_axis_title(QStringLiteral("U"));
  chart_->set_axis_color(QColor(255, 0, 0));
  chart_->set_working_axis(1);
  chart_->set_axis_title(QStringLiteral("I"));
  chart_->set_axis_color(QColor(0, 0, 255));
  // The trend keeps a week of polls at one a second; older points scroll out.
  chart_->set_window_length(kTrendPoints);
  chart_->redraw();
}

void LogPanel::on_curve_box(int index) {
  chart_->clear_shown_series();
  int slot = 0;
  for (int i = 0; i < 2; ++i)
    if (curve_boxes_[i]->isChecked()) chart_->add_shown_series(slot++, i);
  if (slot == 0) {
    chart_->add_shown_series(0, index);
    curve_boxes_[index]->setChecked(true);
    emit message(tr("至少应选择一条曲线！"));
  }
  chart_->apply_shown_series();
  chart_->redraw();
}

void LogPanel::show_poll(const live::PollResult& result) {
  // The values go into the grids' workbooks at once (readers and exports see
  // every poll); the views hear of them at the next refresh.
  WorkbookTableModel* live_model = live_grid_->model();
  for (const live::CellText& cell : result.live_cells)
    live_model->workbook().set_text(live_model->sheet(), cell.row, cell.col, cell.text);
  live_changed_ = true;
  chart_->append_point({float(result.chart_voltage), float(result.chart_current)},
                       result.chart_label);
  trend_changed_ = true;
  const int row = log_row_.advance();
  live::write_log_row(log_grid_->model()->workbook(), row, result);
  // A first row of 0 means nothing is pending, so the range starts at this row; otherwise it
  // widens to take the row in. Rows 8 and then 9 give {8, 9}. Were the row to go back from 9 to 2,
  // the range would be {2, 9}, and the unchanged rows between are merely marked too.
  changed_log_rows_ = changed_log_rows_.first == 0
                          ? std::pair{row, row}
                          : std::pair{std::min(changed_log_rows_.first, row),
                                      std::max(changed_log_rows_.second, row)};
  shown_log_row_ = row;
  schedule_refresh();
}

void LogPanel::show_gap(const QDateTime& time) {
  chart_->append_gap(time.toString(QStringLiteral("HH:mm:ss")));
  trend_changed_ = true;
  schedule_refresh();
}

// Keeps at most one refresh pending: a poll or gap that comes while the timer runs is shown with
// that refresh. If the last one was 15 ms ago, the timer is set to 40 - 15 = 25 ms; at 40 ms or
// more, or before the first one, the grids are refreshed here.
void LogPanel::schedule_refresh() {
  if (refresh_timer_->isActive()) return;
  const qint64 since = since_refresh_.isValid() ? since_refresh_.elapsed() : kRefreshSpacingMs;
  if (since >= kRefreshSpacingMs) {
    // After a pause the grids show the poll at once (they only mark what to
    // repaint); the trend's redraw waits behind the queued news that lets the
    // patrol go on.
    refresh_grids();
    refresh_timer_->start(0);
    return;
  }
  refresh_timer_->start(static_cast<int>(kRefreshSpacingMs - since));
}

void LogPanel::refresh_grids() {
  if (live_changed_)
    live_grid_->model()->mark_range_changed(1, 1, kLivePanelRows, kLivePanelColumns);
  live_changed_ = false;
  if (changed_log_rows_.first != 0)
    log_grid_->model()->mark_range_changed(changed_log_rows_.first, 1, changed_log_rows_.second,
                                           live::kLogColumns);
  changed_log_rows_ = {0, 0};
  // A refresh for a gap alone finds 0 here, so the log's selection and scroll position stay as
  // they were.
  if (shown_log_row_ != 0) {
    log_grid_->select_cell(shown_log_row_, 1);
    log_grid_->show_active_cell();
  }
  shown_log_row_ = 0;
}

void LogPanel::clear_log() {
  // The range starts at row 2, so row 1 of the log sheet stays.
  log_grid_->clear_range(2, 1, live::kLogLastRow, live::kLogColumns);
  log_row_.reset();
  // A refresh may still be pending for rows just cleared. Without dropping its marks it would
  // select and scroll to a row that is now empty.
  changed_log_rows_ = {0, 0};
  shown_log_row_ = 0;
}

}  // namespace pq::app

/*
 * Builds the harmonics window, fills it from an acquisition and judges the result against a chosen
 * standard. A click on the acquire button starts an AcquisitionSequence whose calls pass through
 * journal_view_ to the view methods at the end. Those write the table and the chart points, and
 * keep thd_u_ and voltage_ for judge(). judge() runs when harmonics arrive and when apply_limits()
 * changes limits_, so a standard may be chosen before or after acquiring. The summary has to come
 * before the harmonics, because judge() reads both. Chart points are set without a redraw;
 * redraw_charts() follows once the data is in.
 */
#include "harmonics/frm_xb.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "harmonics/acquisition_sequence.h"
#include "harmonics/harmonic_registers.h"
#include "harmonics/harmonic_table.h"
#include "harmonics/limit_sheet.h"
#include "link/view_channel.h"
#include "platform/chart/chart_view.h"
#include "platform/dialogs/export_dialogs.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "quality/harmonic_judgement.h"
#include "quality/judgement_text.h"
#include "quality/limit_choice.h"
#include "quality/standards.h"
#include "session/run_controls.h"
#include "session/session.h"
#include "widgets/command_button.h"
#include "widgets/control_names.h"
#include "widgets/window_fonts.h"

namespace pq::harmonics {

namespace {

const QColor kVoltageColor(255, 255, 0);
const QColor kCurrentColor(0, 255, 0);
const QColor kCaptionBlue(0, 0, 128);
constexpr int kChartSeries = 3;  // series 2 stays at zero
constexpr int kTitleShadowOffset = 3;
constexpr int kCommandWidth = 96;
// Serves both the limit line and the verdict text of a failed judgement.
const QColor kLimitColor(220, 0, 0);
const QColor kOverLimitCell(255, 170, 170);

QLabel* chart_caption(const QString& design_name, const QString& text, QWidget* parent) {
  auto* label = named(new QLabel(text, parent), design_name, text);
  label->setFont(song_font(12, true));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kCaptionBlue);
  label->setPalette(palette);
  return label;
}

// "50次谐波数据  " twice: the caption in the text colour, offset right and
// down, under the same caption in white, as a raised shadowed title.
QWidget* shadowed_title(QWidget* parent) {
  // The class context is spelled out because this free function has no tr(). The two trailing
  // spaces belong to the lookup key, so a translation entry must have them too.
  const QString text = QCoreApplication::translate("pq::harmonics::frm_xb", "50次谐波数据  ");
  auto* area = new QWidget(parent);
  QFont font = song_font(22, true, true);
  font.setUnderline(true);
  auto* shadow = named(new QLabel(text, area), QStringLiteral("Label2(0)"), text);
  auto* face = named(new QLabel(text, area), QStringLiteral("Label2(1)"), text);
  // No layout places these labels, so adjustSize gives them their size, and the translucent
  // background lets the shadow show around the white face.
  for (QLabel* label : {shadow, face}) {
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
  }
  QPalette white = face->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  face->setPalette(white);
  face->move(0, 0);
  shadow->move(kTitleShadowOffset, kTitleShadowOffset);
  face->raise();
  // The area grows by the shadow's offset of 3 in both directions; without it the shadow's right
  // and lower edges would be cut off.
  area->setMinimumSize(face->width() + kTitleShadowOffset, face->height() + kTitleShadowOffset);
  return area;
}

void write_cells(SpreadsheetGrid& grid, const std::vector<CellText>& cells) {
  for (const CellText& cell : cells) grid.set_text(cell.row, cell.column, cell.text);
}

}  // namespace

// The order of the calls matters. build_controls() makes the charts that set_up_charts() fills and
// the table that takes the workbook; runs_ must exist before update_controls() asks it whether a
// run may start; journal_view_ must exist before a click can start an acquisition.
frm_xb::frm_xb(app::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(session) {
  setObjectName(QStringLiteral("frm_xb"));
  setWindowTitle(window_caption());
  // An accepted close also deletes the window, so pointers to it end there.
  setAttribute(Qt::WA_DeleteOnClose);
  build_controls();
  set_up_charts();
  // The design-time sheet with the load-time order and sample numbers.
  table_->set_workbook(make_harmonic_workbook());
  runs_ = new app::RunControls(session_, this, [this] { update_controls(); });
  // AcquisitionView is a private base, so the conversion has to be made here, inside the class;
  // make_unique could not do it.
  journal_view_ = std::make_unique<harmonics::AcquisitionCapture>(
      static_cast<AcquisitionView&>(*this), session_.journal());
  update_controls();
  move(x(), 0);
  setWindowState(Qt::WindowMaximized);
}

frm_xb::~frm_xb() = default;

void frm_xb::build_controls() {
  auto* columns = new QHBoxLayout(this);

  // Left half: the chart area.
  auto* picture = named(new QFrame(this), QStringLiteral("Picture1"));
  picture->setFrameShape(QFrame::StyledPanel);
  auto* left = new QVBoxLayout(picture);
  left->addWidget(shadowed_title(picture));
  auto* mode_row = new QHBoxLayout;
  mode_row->addWidget(chart_caption(QStringLiteral("Label1(1)"), tr("谐波图形："), picture));
  own_axes_option_ =
      named(new QRadioButton(tr("方式一"), picture), QStringLiteral("Option1(0)"), tr("方式一"));
  shared_axis_option_ =
      named(new QRadioButton(tr("方式二"), picture), QStringLiteral("Option1(1)"), tr("方式二"));
  // Matches the {1, 1} grouping that set_up_charts() gives the waveform chart. setChecked emits no
  // clicked signal, so no mode is applied from here.
  own_axes_option_->setChecked(true);
  unzoom_button_ = named(new QToolButton(picture), QStringLiteral("Command4"), tr("恢复100%"));
  unzoom_button_->setText(tr("恢复100%"));
  mode_row->addWidget(own_axes_option_);
  mode_row->addWidget(shared_axis_option_);
  mode_row->addStretch();
  mode_row->addWidget(unzoom_button_);
  left->addLayout(mode_row);
  waveform_chart_ = named(new ChartView(picture), QStringLiteral("VtChart1(0)"));
  left->addWidget(waveform_chart_, 1);
  // The verdict line shares the row of "棒形图：", in a smaller font than the
  // caption, so the row keeps its height; hidden until a standard is chosen.
  auto* bar_row = new QHBoxLayout;
  QLabel* bar_caption = chart_caption(QStringLiteral("Label1(0)"), tr("棒形图："), picture);
  // Maximum keeps the caption at its own width, so the verdict line follows right after it and
  // takes the rest of the row.
  bar_caption->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  bar_row->addWidget(bar_caption);
  verdict_line_ = named(new QLabel(picture), QStringLiteral("lblVerdict"), tr("判定结论"));
  verdict_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // However long the line, it never widens the chart area.
  verdict_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  verdict_line_->hide();
  bar_row->addWidget(verdict_line_, 1);
  bar_row->addStretch();
  left->addLayout(bar_row);
  harmonic_chart_ = named(new ChartView(picture), QStringLiteral("VtChart1(1)"));
  left->addWidget(harmonic_chart_, 1);
  columns->addWidget(picture, 1);

  // Right half: progress and commands along the top, the table below.
  auto* right = new QVBoxLayout;
  auto* commands = new QHBoxLayout;
  progress_ = named(new QProgressBar(this), QStringLiteral("PBar1"));
  progress_->setRange(0, 100);
  progress_->hide();
  acquire_button_ = command_button(this, QStringLiteral("Command1"), tr("召测数据"),
                                   QStyle::SP_BrowserReload, 10.5, kCommandWidth);
  export_button_ = command_button(this, QStringLiteral("Command3"), tr("保存为Excel"),
                                  QStyle::SP_DialogSaveButton, 10.5, kCommandWidth);
  exit_button_ = command_button(this, QStringLiteral("Command2"), tr("退出"),
                                QStyle::SP_DialogCloseButton, 9, kCommandWidth);
  // The standard's choice stands left of the progress bar, in the room the
  // bar leaves when hidden; the commands keep their places at the right.
  commands->addWidget(build_limit_choice());
  commands->addWidget(progress_, 1);
  commands->addWidget(acquire_button_);
  commands->addWidget(export_button_);
  commands->addWidget(exit_button_);
  right->addLayout(commands);
  table_ = named(new SpreadsheetGrid(this), QStringLiteral("F1Book1"));
  right->addWidget(table_, 1);
  columns->addLayout(right, 1);

  connect(acquire_button_, &QAbstractButton::clicked, this, [this] { start_acquisition(); });
  connect(export_button_, &QAbstractButton::clicked, this, [this] { export_table(); });
  connect(exit_button_, &QAbstractButton::clicked, this, [this] {
    // Set before close(), because closeEvent() runs inside that call and refuses without the flag.
    exit_pressed_ = true;
    close();
  });
  connect(unzoom_button_, &QAbstractButton::clicked, this, [this] {
    waveform_chart_->undo_zoom();
    harmonic_chart_->undo_zoom();
  });
  connect(own_axes_option_, &QRadioButton::clicked, this,
          [this] { apply_waveform_mode(WaveformMode::OwnAxes); });
  connect(shared_axis_option_, &QRadioButton::clicked, this,
          [this] { apply_waveform_mode(WaveformMode::SharedAxis); });
  // Button down takes the focus, button up looks whether the position moved.
  connect(table_, &SpreadsheetGrid::pointer_down, this, [this] { table_->take_focus(); });
  connect(table_, &SpreadsheetGrid::pointer_up, this, [this] { check_table_position(); });
}

QWidget* frm_xb::build_limit_choice() {
  auto* area = new QWidget(this);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(
      named(new QLabel(tr("限值标准："), area), QStringLiteral("lblLimits"), limits_caption()));
  limits_box_ = named(new QComboBox(area), QStringLiteral("cboLimits"), limits_caption());
  // The entry for no standard carries an empty id, which apply_limits() turns into an empty
  // limits_. The other entries carry the id that choose_harmonic_limits() is given.
  limits_box_->addItem(no_limits(), QString());
  for (const quality::StandardItem& item :
       quality::standard_items(quality::Judgement::kHarmonicLimits))
    limits_box_->addItem(item.caption, item.id);
  limits_box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(limits_box_);
  row->addStretch();
  // Never wider than the room the hidden progress bar leaves: the commands
  // and the table keep their places.
  area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Connected after the items are in: adding the first one moves the index from -1 to 0 and would
  // run apply_limits(), and with it judge(), while table_ is still null.
  connect(limits_box_, &QComboBox::currentIndexChanged, this, [this] { apply_limits(); });
  return area;
}

QColor frm_xb::over_limit_color() { return kOverLimitCell; }

// Needs no new acquisition: the limit line is rebuilt from the chosen standard, and judge() then
// works on the harmonics of the last one.
void frm_xb::apply_limits() {
  const QString name = limits_box_->currentData().toString();
  limits_ = name.isEmpty() ? std::nullopt : quality::choose_harmonic_limits(name).limits;
  if (limits_) {
    // Point k is order k + 1; the fundamental has no limit.
    std::vector<float> levels(kOrders, std::numeric_limits<float>::quiet_NaN());
    // The loop starts at 1, so the fundamental keeps its NaN, as does an order for which limit()
    // returns nothing. The limit of order 5 goes to levels[4].
    for (int k = 1; k < kOrders; ++k)
      if (const auto l = limits_->limit(k + 1)) levels[k] = static_cast<float>(*l);
    harmonic_chart_->set_limit_line(0, std::move(levels), limit_line_label(), kLimitColor);
  } else {
    harmonic_chart_->clear_limit_line();
  }
  harmonic_chart_->redraw();
  judge();
}

// Old marks are cleared first, so neither a change of standard nor new harmonics leaves stale
// cells coloured. Then there are three outcomes: no standard hides the line, a standard without
// data says so, and otherwise the verdict and the marks are set.
void frm_xb::judge() {
  WorkbookTableModel& model = *table_->model();
  model.clear_cell_backgrounds();
  if (!limits_) {
    verdict_line_->clear();
    verdict_line_->hide();
    return;
  }
  verdict_line_->show();
  // voltage_ is empty until the first put_harmonics(); after that the last harmonics stay
  // available for judging.
  if (voltage_.empty()) {
    verdict_line_->setText(tr("%1：尚未召测谐波数据").arg(limits_->title));
    return;
  }
  const quality::HarmonicJudgement j = quality::judge_harmonics(*limits_, voltage_, thd_u_);
  verdict_line_->setText(quality::judgement_line(*limits_, j));
  QPalette palette = verdict_line_->palette();
  palette.setColor(QPalette::WindowText, j.complies ? QColor(0, 110, 0) : kLimitColor);
  verdict_line_->setPalette(palette);
  // The THD verdict colours a fixed cell, unlike the orders below, whose cells harmonic_cell()
  // works out.
  if (j.thd.verdict == quality::Verdict::kExceeds) model.set_cell_background(2, 3, kOverLimitCell);
  for (const quality::JudgedValue& v : j.orders) {
    if (v.verdict != quality::Verdict::kExceeds) continue;
    // Orders count from 1 and table indices from 0: order 5 asks for index 4 of the voltage
    // values, which are number 0.
    const CellPosition cell = harmonic_cell(0, v.order - 1);
    model.set_cell_background(cell.row, cell.column, kOverLimitCell);
  }
}

// Takes both charts through the same steps; they differ in point count, plot method and, for the
// bars, axis colours. Both charts must have been built already.
void frm_xb::set_up_charts() {
  struct Setup {
    ChartView* chart;
    int points;
    PlotMethod method;
  };
  for (const Setup& s : {Setup{waveform_chart_, kSamplesPerChannel, PlotMethod::Line},
                         Setup{harmonic_chart_, kOrders, PlotMethod::Bar}}) {
    ChartView& chart = *s.chart;
    chart.set_series_count(kChartSeries);
    chart.set_point_count(s.points);
    // Clears the third series too, which put_harmonics() and put_samples() do not write, so it
    // keeps these zeros.
    for (int series = 0; series < kChartSeries; ++series)
      for (int point = 0; point < s.points; ++point) chart.set_point_value(series, point, 0.0f);
    chart.set_series_label(0, tr("电压"));
    chart.set_series_label(1, tr("电流"));
    chart.set_series_color(0, kVoltageColor);
    chart.set_series_color(1, kCurrentColor);
    // One series on each of two axes. apply_waveform_mode() later switches the waveform chart
    // between this and {2}, both series on one axis; the bar chart keeps this grouping.
    chart.set_axis_grouping({1, 1});
    for (int axis : {0, 1}) {
      // The axis calls that follow act on the working axis, so it is chosen before them and put
      // back to 0 after the loop.
      chart.set_working_axis(axis);
      chart.set_axis_title(QString());
      chart.set_plot_method(s.method);
      // The bar chart's axes take their series' colours.
      if (s.method == PlotMethod::Bar)
        chart.set_axis_color(axis == 0 ? kVoltageColor : kCurrentColor);
    }
    chart.set_working_axis(0);
    // Only the two labelled series are drawn.
    chart.clear_shown_series();
    chart.add_shown_series(0, 0);
    chart.add_shown_series(1, 1);
    chart.apply_shown_series();
  }
}

// Runs as the callback given to runs_, and once from the constructor for the first state of the
// button.
void frm_xb::update_controls() {
  // "召测数据" stays live through this window's own acquisition (a second
  // click is refused); another window's run disables it.
  acquire_button_->setEnabled(runs_->may_start(/*kept_live_in_own_run=*/true));
}

// The sequence gets journal_view_ as its view, not the window itself, so the capture sees each
// call before passing it on. The cycle options are read afresh from the session at each start.
void frm_xb::start_acquisition() {
  auto acquisition = std::make_shared<AcquisitionSequence>(
      ViewChannel<AcquisitionView>(this, *journal_view_), session_.cycle_options());
  runs_->start(acquisition);  // refused while a run is live: nothing happens
}

void frm_xb::export_table() {
  ExportRequest request;
  request.prefix = export_prefix();
  request.success_message = export_message();
  request.follow_folder = true;
  request.folder_after_message = true;
  // Without a standard, or before any harmonics have arrived, there is no judgement to add, so the
  // grid is exported as it is.
  if (!limits_ || voltage_.empty()) {
    session_.export_grid(*table_, request, this);
    return;
  }
  // With a standard chosen, the judgement follows the table on a second sheet.
  Workbook book = table_->workbook();
  // Judged again from the same three values judge() uses, so the sheet agrees with the verdict
  // line. The sheet goes into the local book, not into the grid's workbook.
  add_limit_sheet(book, *limits_, quality::judge_harmonics(*limits_, voltage_, thd_u_));
  session_.export_workbook(book, request, this);
}

void frm_xb::apply_waveform_mode(WaveformMode mode) {
  waveform_chart_->set_axis_grouping(mode == WaveformMode::OwnAxes ? std::vector<int>{1, 1}
                                                                   : std::vector<int>{2});
  waveform_chart_->redraw();
}

// Redraws when the position differs from the one last seen. Since redraw_charts() also undoes the
// zoom, moving in the table resets both charts, while a click on the same cell leaves a zoom
// alone.
void frm_xb::check_table_position() {
  const int position = table_->current_position();
  if (position == last_table_position_) return;
  last_table_position_ = position;
  redraw_charts();
}

// While an acquisition runs the exit button is disabled, so exit_pressed_ cannot be set by a click
// then. Other close requests, such as one from the keyboard, are ignored.
void frm_xb::closeEvent(QCloseEvent* event) {
  // No close box: only "退出", or the program's shut-down, closes the window.
  if (exit_pressed_ || session_.shutting_down()) {
    event->accept();
    return;
  }
  event->ignore();
}

void frm_xb::acquisition_started() {
  // Closing would delete the window and journal_view_ with it, while the running sequence still
  // hands its results there.
  exit_button_->setEnabled(false);
  // Reset before showing, so the bar does not appear with the value of the previous run.
  progress_->setValue(0);
  progress_->show();
}

void frm_xb::show_progress(int percent) { progress_->setValue(percent); }

// thd_u_ is stored without judging; the judgement follows in put_harmonics(), which the sequence
// calls next with the matching voltage orders.
void frm_xb::put_summary(const HarmonicSummary& summary) {
  write_cells(*table_, summary_cells(summary));
  thd_u_ = summary.values[0];
}

// cells holds voltage and current in pairs, one pair per order: i = 8 gives k = 4, so cells 8 and
// 9 and chart point 4 belong to order 5. Both vectors must have a value for each pair.
void frm_xb::put_harmonics(const std::vector<double>& voltage, const std::vector<double>& current) {
  const std::vector<CellText> cells = harmonic_cells(voltage, current);
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    const int k = static_cast<int>(i / 2);
    table_->set_text(cells[i].row, cells[i].column, cells[i].text);
    table_->set_text(cells[i + 1].row, cells[i + 1].column, cells[i + 1].text);
    harmonic_chart_->set_point_value(0, k, plotted_value(voltage[k]));
    harmonic_chart_->set_point_value(1, k, plotted_value(current[k]));
  }
  // Stored before judge(), which reads the member and not the argument.
  voltage_ = voltage;
  judge();
}

// channel doubles as the chart's series number, 0 for voltage and 1 for current. first_index
// shifts the block to its place: with first_index 200, values[3] becomes point 203. cells and
// values run in step.
void frm_xb::put_samples(int channel, int first_index, const std::vector<double>& values) {
  const std::vector<CellText> cells = sample_cells(channel, first_index, values);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    table_->set_text(cells[i].row, cells[i].column, cells[i].text);
    waveform_chart_->set_point_value(channel, first_index + static_cast<int>(i),
                                     plotted_value(values[i]));
  }
}

// Called at the end of a complete acquisition and by check_table_position(); both charts return to
// full view each time.
void frm_xb::redraw_charts() {
  waveform_chart_->redraw();
  waveform_chart_->undo_zoom();
  harmonic_chart_->redraw();
  harmonic_chart_->undo_zoom();
}

// Also reached after a failure or a cancelled block, so the window can be left again; what had
// arrived by then stays in the table.
void frm_xb::acquisition_ended() {
  progress_->hide();
  exit_button_->setEnabled(true);
}

}  // namespace pq::harmonics

/*
 * Draws three columns of the record list as curves, with a box, a colour swatch and a value
 * readout for each. While a download runs, gather_rows() collects the points of each block;
 * re_chart() then hands them to the chart, or reads the whole list again if the gathered points do
 * not cover it. The boxes choose which curves are shown, through select_series(). Pointer moves
 * and clicks both go through readout(), which turns the position into a record; a click also emits
 * the list row to select.
 */
#include "records/record_chart.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/chart/chart_view.h"
#include "platform/number_format.h"
#include "widgets/control_names.h"

namespace pq::records {

namespace {

// The index into these arrays is the series number, shared by the boxes, the swatches, the
// readouts and kChartColumns.
const QColor kSeriesColors[3] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
const char* const kBoxCaptions[3] = {"U:", "I:", "P:"};
const QString kValuePattern = QStringLiteral("#####0.00");

}  // namespace

RecordChart::RecordChart(QWidget* parent) : QWidget(parent) {
  chart_ = named(new ChartView(this), QStringLiteral("Pego1"));
  chart_->setMinimumSize(320, 200);

  frame2_ = named(new QGroupBox(this), QStringLiteral("Frame2"));
  auto* frame_layout = new QGridLayout(frame2_);
  record_label_ =
      named(new QLabel(QStringLiteral("06-09-22 10:00:00"), frame2_), indexed("Label3", 14));
  record_label_->setAlignment(Qt::AlignCenter);
  frame_layout->addWidget(record_label_, 0, 0, 1, 3);
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromLatin1(kBoxCaptions[i]);
    check2_[i] = named(new QCheckBox(caption, frame2_), indexed("Check2", i), caption);
    shape1_[i] = named(new QFrame(frame2_), indexed("Shape1", i));
    shape1_[i]->setFixedSize(28, 8);
    // Without this the frame would not paint its palette's Window colour, and the swatch would
    // stay invisible.
    shape1_[i]->setAutoFillBackground(true);
    QPalette swatch = shape1_[i]->palette();
    swatch.setColor(QPalette::Window, kSeriesColors[i]);
    shape1_[i]->setPalette(swatch);
    // The readout of the record under the pointer, beside its curve's box.
    label3_[i] = named(new QLabel(frame2_), indexed("Label3", i));
    label3_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for a long negative value is kept from the start, so that the column does not change
    // width as the readouts change.
    label3_[i]->setMinimumWidth(
        label3_[i]->fontMetrics().horizontalAdvance(QStringLiteral("-000000.00")));
    frame_layout->addWidget(check2_[i], i + 1, 0);
    frame_layout->addWidget(shape1_[i], i + 1, 1);
    frame_layout->addWidget(label3_[i], i + 1, 2);
    // clicked comes from the user only: the setChecked() calls here and in select_series() do not
    // emit it, so select_series() never calls itself.
    connect(check2_[i], &QCheckBox::clicked, this, [this, i] { select_series(i); });
  }
  frame_layout->setRowStretch(4, 1);
  check2_[0]->setChecked(true);

  // "100%" sits on the chart's upper right corner.
  command4_ = named(new QPushButton(QStringLiteral("100%"), chart_), QStringLiteral("Command4"),
                    QStringLiteral("100%"));
  command4_->setCursor(Qt::ArrowCursor);
  connect(command4_, &QPushButton::clicked, chart_, &ChartView::undo_zoom);
  // The button is a child of the chart but in no layout, so the filter has to place it whenever
  // the chart is resized or shown.
  chart_->installEventFilter(this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(chart_, 1);
  row->addWidget(frame2_, 0);

  connect(chart_, &ChartView::pointer_moved, this, [this] { readout(); });
  connect(chart_, &ChartView::pointer_clicked, this, [this] {
    const int p = readout();
    // Every record can be picked, the first one too.
    if (p >= 0 && !chart_->point_label(p).isEmpty()) emit record_picked(p + 1);
  });

  chart_init();
}

void RecordChart::chart_init() {
  chart_->set_series_count(3);
  chart_->set_working_axis(0);
  chart_->set_plot_method(PlotMethod::Line);
  chart_->set_point_count(3);
  for (int p = 0; p < 3; ++p) chart_->set_point_value(0, p, 0.0f);
  for (int s = 0; s < 3; ++s) chart_->set_series_color(s, kSeriesColors[s]);
  // Yellow and green curves need a dark ground.
  QCustomPlot* plot = chart_->plot();
  plot->setBackground(Qt::black);
  chart_->set_axis_color(QColor(200, 200, 200));
  plot->xAxis->setBasePen(QPen(QColor(200, 200, 200)));
  plot->xAxis->setTickPen(QPen(QColor(200, 200, 200)));
  plot->xAxis->setSubTickPen(QPen(QColor(200, 200, 200)));
  plot->xAxis->setTickLabelColor(QColor(200, 200, 200));
  plot->xAxis->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
  plot->yAxis->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
  chart_->redraw();
}

// Checked series take consecutive slots: with the first and third box checked, slot 0 shows series
// 0 and slot 1 shows series 2. At least one curve stays shown: when no box is checked, `fallback`
// is shown and its box checked again. On a click that is the box just cleared, so the last curve
// cannot be switched off.
void RecordChart::select_series(int fallback) {
  chart_->clear_shown_series();
  int slot = 0;
  for (int i = 0; i < 3; ++i)
    if (check2_[i]->isChecked()) chart_->add_shown_series(slot++, i);
  const bool none = slot == 0;
  if (none) {
    chart_->add_shown_series(0, fallback);
    check2_[fallback]->setChecked(true);
  }
  chart_->apply_shown_series();
  // Emitted last, when the boxes and the chart agree again.
  if (none) emit message(tr("至少应选择一条曲线！"));
}

namespace {

// A point of the chart: the list's number. A record's cell left empty (a
// value the instrument sent as not a number) is no point at all; an empty
// row past the records (a row count without records) stays at zero.
float chart_value(const Workbook& list, int sheet, int row, int column, int record_rows) {
  // The chart holds floats, so the list's double is narrowed here.
  if (list.kind(sheet, row, column) == CellKind::Number)
    return static_cast<float>(list.number(sheet, row, column));
  return row <= record_rows ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
}

}  // namespace

void RecordChart::re_chart(const Workbook& list, int sheet) {
  const int points = std::max(list.row_count(sheet), 0);
  std::vector<std::vector<float>> values;
  QStringList labels;
  // The gathered points serve only if there is exactly one for each list row. They are moved, not
  // copied, and then cleared, so a second call for the same list reads the cells again.
  if (gathered_labels_.size() == points) {
    values.assign(std::make_move_iterator(gathered_.begin()),
                  std::make_move_iterator(gathered_.end()));
    labels = std::move(gathered_labels_);
    clear_gathered();
  } else {
    values.assign(3, std::vector<float>(points));
    labels.reserve(points);
    // Separates an empty cell inside the records, which leaves a gap in the curve, from the rows
    // after them, which are drawn at zero.
    const int record_rows = list.filled_rows(sheet);
    for (int p = 0; p < points; ++p) {
      for (int s = 0; s < 3; ++s)
        values[s][p] = chart_value(list, sheet, p + 1, kChartColumns[s], record_rows);
      labels.append(QString::number(p + 1));
    }
  }
  chart_->set_points(std::move(values), std::move(labels));
  // The selection is applied with the new points: one redraw, not two.
  select_series(0);
}

// Takes blocks in list order without gaps. With 30 rows gathered, a block starting at row 31 is
// appended; one starting at row 61 drops everything, and later blocks are ignored until one starts
// at row 1. re_chart() then reads the list instead.
void RecordChart::gather_rows(const Workbook& list, int sheet, int first_row, int last_row) {
  if (first_row != gathered_labels_.size() + 1) clear_gathered();
  if (first_row != 1 && gathered_labels_.isEmpty()) return;
  for (int row = first_row; row <= last_row; ++row) {
    for (int s = 0; s < 3; ++s)  // rows just written: every one a record
      gathered_[s].push_back(chart_value(list, sheet, row, kChartColumns[s], last_row));
    gathered_labels_.append(QString::number(row));
  }
}

void RecordChart::clear_gathered() {
  for (auto& series : gathered_) series = {};
  gathered_labels_.clear();
}

int RecordChart::readout() {
  const QPoint at = chart_->last_pointer_position();
  return readout_at(chart_->pointer_to_data(at.x(), at.y()).x());
}

// Shows the record at chart position x and returns its index from 0, or -1 outside the points.
// Point p stands at x = p + 1, so 3.7 gives floor 3 and index 2, the third record.
int RecordChart::readout_at(double x) {
  // Written as !(x >= 1) so that a NaN position is turned away too. The values are cleared, but
  // the record label keeps its last text.
  if (!(x >= 1) || x > chart_->point_count()) {
    for (QLabel* label : label3_) label->clear();
    return -1;
  }
  const int p = static_cast<int>(std::floor(x)) - 1;
  for (int s = 0; s < 3; ++s) {
    const float value = chart_->point_value(s, p);
    if (std::isnan(value))
      label3_[s]->clear();  // no value was sent
    else
      label3_[s]->setText(format_number(value, kValuePattern));
  }
  record_label_->setText(chart_->point_label(p));
  return p;
}

// Keeps the button 4 pixels from the top and right edges: in a chart 400 wide, a button 50 wide
// starts at x = 346.
void RecordChart::place_zoom_button() {
  const QSize size = command4_->sizeHint();
  command4_->setGeometry(chart_->width() - size.width() - 4, 4, size.width(), size.height());
  command4_->raise();
}

bool RecordChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chart_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    place_zoom_button();
  // The event is passed on, so the chart still handles its own resize and show.
  return QWidget::eventFilter(watched, event);
}

}  // namespace pq::records

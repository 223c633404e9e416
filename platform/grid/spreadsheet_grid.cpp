/*
 * Shows one workbook in a table view with a row of sheet tabs under it. The item model owns the
 * workbook and the active sheet number; the tabs follow that number, and a click on a tab sets it.
 * Cell setters check the address, write to the workbook and then mark the cell changed in the
 * model, which tells the view later in one batch. Rows, columns and sheets count from 1 here and
 * Qt's indexes from 0, so the shift by one is made at each crossing. Whatever changes the set of
 * sheets has to call refresh_tabs() afterwards.
 */
#include "platform/grid/spreadsheet_grid.h"

#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/grid/workbook_table_model.h"

namespace pq {

namespace {
// Weight of the row in current_position(). Columns 1 to 256 give each cell its own number: row 1,
// column 256 is 512 and row 2, column 1 is 513.
constexpr int kPositionColumns = 256;
}

SpreadsheetGrid::SpreadsheetGrid(QWidget* parent)
    : QWidget(parent),
      model_(new WorkbookTableModel(this)),
      view_(new QTableView(this)),
      tabs_(new QTabBar(this)) {
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // The view opens no editor, so cell contents change through the setters and the model's
  // workbook.
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  // Fixed section sizes keep the headers cheap for 65536 rows.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Mouse events of the cell area go to the viewport, not to the view itself, so the filter has to
  // sit there.
  view_->viewport()->installEventFilter(this);
  connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    emit cell_clicked(index.row() + 1, index.column() + 1);
  });

  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  // The index is -1 when the bar has no current tab; the model keeps its sheet then.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) model_->set_sheet(index + 1);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addWidget(tabs_);
  // Focus given to the grid lands in the view, where the keys move the active cell.
  setFocusProxy(view_);
  refresh_tabs();
}

SpreadsheetGrid::~SpreadsheetGrid() = default;

bool SpreadsheetGrid::valid_cell(int row, int column) {
  return row >= 1 && row <= Workbook::kMaxRows && column >= 1 && column <= Workbook::kMaxColumns;
}

// The active sheet exists already, so this path does not add sheets.
bool SpreadsheetGrid::set_text(int row, int column, const QString& text) {
  return set_sheet_text(active_sheet(), row, column, text);
}

QString SpreadsheetGrid::text(int row, int column) const {
  return sheet_text(active_sheet(), row, column);
}

bool SpreadsheetGrid::set_number(int row, int column, double value) {
  if (!valid_cell(row, column)) return false;
  model_->workbook().set_number(model_->sheet(), row, column, value);
  model_->mark_changed(row, column);
  return true;
}

bool SpreadsheetGrid::set_number_text(int row, int column, const QString& text) {
  bool ok = false;
  // The C locale takes the point as the decimal mark whatever the user's regional settings are.
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) return false;
  return set_number(row, column, value);
}

double SpreadsheetGrid::number(int row, int column) const {
  if (!valid_cell(row, column)) return 0;
  return model_->workbook().number(model_->sheet(), row, column);
}

bool SpreadsheetGrid::set_format(int row, int column, const QString& pattern) {
  if (!valid_cell(row, column)) return false;
  model_->workbook().set_format(model_->sheet(), row, column, pattern);
  model_->mark_changed(row, column);
  return true;
}

QString SpreadsheetGrid::format(int row, int column) const {
  if (!valid_cell(row, column)) return {};
  return model_->workbook().format(model_->sheet(), row, column);
}

// Sheets are added up to the one asked for: with 2 sheets, a write to sheet 5 leaves 5. The
// address is checked first, so a refused write adds none.
bool SpreadsheetGrid::set_sheet_text(int sheet, int row, int column, const QString& text) {
  if (sheet < 1 || !valid_cell(row, column)) return false;
  Workbook& workbook = model_->workbook();
  if (sheet > workbook.sheet_count()) {
    workbook.set_sheet_count(sheet);
    refresh_tabs();
  }
  workbook.set_text(sheet, row, column, text);
  // Other sheets are not on screen; the model resets when one becomes active, and the view reads
  // its cells then.
  if (sheet == model_->sheet()) model_->mark_changed(row, column);
  return true;
}

QString SpreadsheetGrid::sheet_text(int sheet, int row, int column) const {
  const Workbook& workbook = model_->workbook();
  // Unlike the setter, reading past the last sheet gives an empty text and adds nothing.
  if (sheet < 1 || sheet > workbook.sheet_count() || !valid_cell(row, column)) return {};
  return workbook.text(sheet, row, column);
}

bool SpreadsheetGrid::load(const QString& path, QString* error) {
  // The file is read into a separate workbook, so a failed load leaves the shown one untouched.
  Workbook loaded;
  if (!load_workbook(path, &loaded, error)) return false;
  set_workbook(std::move(loaded));
  return true;
}

bool SpreadsheetGrid::write(const QString& path, FileType type, QString* error) const {
  return write_workbook(model_->workbook(), path, type, error);
}

// The corners may come in any order and may lie outside the sheet. Rows 5 to -2 are swapped to -2
// to 5 and cut to 1 to 5; rows -3 to 0 become 1 to 0, which is empty, and nothing is cleared.
void SpreadsheetGrid::clear_range(int row1, int column1, int row2, int column2) {
  if (row1 > row2) std::swap(row1, row2);
  if (column1 > column2) std::swap(column1, column2);
  row1 = std::max(row1, 1);
  column1 = std::max(column1, 1);
  row2 = std::min(row2, Workbook::kMaxRows);
  column2 = std::min(column2, Workbook::kMaxColumns);
  if (row1 > row2 || column1 > column2) return;
  model_->workbook().clear_range(model_->sheet(), row1, column1, row2, column2);
  model_->mark_range_changed(row1, column1, row2, column2);
}

bool SpreadsheetGrid::select_cell(int row, int column) {
  if (!valid_cell(row, column)) return false;
  model_->flush();  // the cell may lie in rows the view has not heard of yet
  const QModelIndex index = model_->index(row - 1, column - 1);
  // A cell within the sheet's limits can still lie past the shown extent: with 100 rows shown, row
  // 101 has no index and cannot be selected.
  if (!index.isValid()) return false;
  view_->setCurrentIndex(index);
  return true;
}

void SpreadsheetGrid::show_active_cell() {
  const QModelIndex index = view_->currentIndex();
  if (index.isValid()) view_->scrollTo(index);
}

int SpreadsheetGrid::active_row() const {
  const QModelIndex index = view_->currentIndex();
  return index.isValid() ? index.row() + 1 : 0;
}

int SpreadsheetGrid::active_column() const {
  const QModelIndex index = view_->currentIndex();
  return index.isValid() ? index.column() + 1 : 0;
}

void SpreadsheetGrid::set_row_count(int rows) {
  model_->workbook().set_row_count(model_->sheet(), std::clamp(rows, 0, Workbook::kMaxRows));
  // One marked cell is enough here: the flush it queues works out the extent anew and adds or
  // removes rows in the view.
  model_->mark_changed(1, 1);
}

int SpreadsheetGrid::row_count() const { return model_->workbook().row_count(model_->sheet()); }

int SpreadsheetGrid::current_position() const {
  return active_row() * kPositionColumns + active_column();
}

void SpreadsheetGrid::take_focus() { view_->setFocus(Qt::OtherFocusReason); }

int SpreadsheetGrid::sheet_count() const { return model_->workbook().sheet_count(); }

int SpreadsheetGrid::active_sheet() const { return model_->sheet(); }

void SpreadsheetGrid::set_active_sheet(int sheet) {
  if (sheet < 1 || sheet > sheet_count()) return;
  // The model goes first. The tab change then calls set_sheet() with the same number, which
  // returns at once, so the model resets only once.
  model_->set_sheet(sheet);
  tabs_->setCurrentIndex(sheet - 1);
}

const Workbook& SpreadsheetGrid::workbook() const { return model_->workbook(); }

// The active sheet number survives the change where the new workbook has that many sheets;
// otherwise its last sheet becomes active.
void SpreadsheetGrid::set_workbook(Workbook workbook) {
  model_->replace_workbook(std::move(workbook));
  refresh_tabs();
}

void SpreadsheetGrid::set_shown_extent(int rows, int columns) {
  model_->set_minimum_extent(rows, columns);
}

void SpreadsheetGrid::refresh_tabs() {
  const Workbook& workbook = model_->workbook();
  // Removing or adding tabs can move the current tab, and its signal would switch the model's
  // sheet in the middle of the update.
  const QSignalBlocker block(tabs_);
  while (tabs_->count() > workbook.sheet_count()) tabs_->removeTab(tabs_->count() - 1);
  for (int sheet = 1; sheet <= workbook.sheet_count(); ++sheet) {
    if (sheet > tabs_->count())
      tabs_->addTab(workbook.sheet_name(sheet));
    else
      tabs_->setTabText(sheet - 1, workbook.sheet_name(sheet));
  }
  // The model's sheet decides which tab is current, not what the bar settled on while tabs came
  // and went.
  tabs_->setCurrentIndex(model_->sheet() - 1);
  tabs_->setVisible(workbook.sheet_count() > 1);
}

// Reports presses and releases but does not consume them, so the view still selects cells. The
// filter runs before the view does: at pointer_down the active cell is still the previous one.
bool SpreadsheetGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    const int button = static_cast<int>(mouse->button());
    const int modifiers = static_cast<int>(mouse->modifiers().toInt());
    if (event->type() == QEvent::MouseButtonPress)
      emit pointer_down(button, modifiers, at.x(), at.y());
    else
      emit pointer_up(button, modifiers, at.x(), at.y());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pq

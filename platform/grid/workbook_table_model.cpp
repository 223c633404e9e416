/*
 * Serves one sheet of a workbook to table views and reports changes in batches. Writers change the
 * workbook and mark cells; the first mark queues a flush(), and later ones only widen the dirty
 * rectangle. flush() brings the row and column counts up to date before it reports the rectangle.
 * The shown counts are what the views were last told, so once views are attached they may change
 * only between a begin and an end call. Another sheet or workbook resets the model and drops
 * pending marks, as the views then read everything again.
 */
#include "platform/grid/workbook_table_model.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace pq {

// Letters work like base 26 without a zero, hence the n - 1 in both steps. For 28, 27 % 26 gives B
// and 27 / 26 leaves 1, which gives A: "AB". Column 0 or below gives an empty text.
QString column_letters(int column) {
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

WorkbookTableModel::WorkbookTableModel(QObject* parent) : QAbstractTableModel(parent) {
  shown_rows_ = wanted_rows();
  shown_columns_ = wanted_columns();
}

void WorkbookTableModel::replace_workbook(Workbook workbook) {
  beginResetModel();
  workbook_ = std::move(workbook);
  backgrounds_.clear();
  // Keeps the active sheet if it still exists: sheet 5 becomes 3 in a workbook of three sheets.
  sheet_ = std::clamp(sheet_, 1, workbook_.sheet_count());
  // A flush already queued may still arrive; with pending_ false it does nothing.
  pending_ = false;
  dirty_ = {};
  shown_rows_ = wanted_rows();
  shown_columns_ = wanted_columns();
  endResetModel();
}

void WorkbookTableModel::set_sheet(int sheet) {
  if (sheet < 1 || sheet > workbook_.sheet_count() || sheet == sheet_) return;
  beginResetModel();
  sheet_ = sheet;
  pending_ = false;
  dirty_ = {};
  shown_rows_ = wanted_rows();
  shown_columns_ = wanted_columns();
  endResetModel();
}

void WorkbookTableModel::set_minimum_extent(int rows, int columns) {
  minimum_rows_ = std::clamp(rows, 1, Workbook::kMaxRows);
  minimum_columns_ = std::clamp(columns, 1, Workbook::kMaxColumns);
  update_extent();
}

void WorkbookTableModel::mark_range_changed(int row1, int column1, int row2, int column2) {
  // Both corners belong to the rectangle, so a single cell is 1 by 1. The corners must come in
  // order, the smaller row and column first.
  const QRect changed(QPoint(column1, row1), QPoint(column2, row2));
  // The union also covers unmarked cells in between: marks at (1, 1) and (10, 10) report 100
  // cells.
  dirty_ = dirty_.isNull() ? changed : dirty_.united(changed);
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, &WorkbookTableModel::flush);
}

void WorkbookTableModel::flush() {
  if (!pending_) return;
  // Cleared before any signal goes out, so a slot that marks cells during the flush queues a new
  // one and its marks are kept.
  pending_ = false;
  const QRect dirty = dirty_;
  dirty_ = {};
  // Rows and columns come first: index() is valid only inside the shown counts, and the marked
  // cells may lie in new rows.
  update_extent();
  // The extent may have shrunk below the marked cells, so the rectangle is cut to what is still
  // shown.
  const int last_row = std::min(dirty.bottom(), shown_rows_);
  const int last_column = std::min(dirty.right(), shown_columns_);
  if (dirty.top() <= last_row && dirty.left() <= last_column)
    emit dataChanged(index(dirty.top() - 1, dirty.left() - 1),
                     index(last_row - 1, last_column - 1));
}

int WorkbookTableModel::wanted_rows() const {
  return std::max({minimum_rows_, workbook_.used_rows(sheet_), workbook_.row_count(sheet_)});
}

int WorkbookTableModel::wanted_columns() const {
  return std::max(minimum_columns_, workbook_.used_columns(sheet_));
}

void WorkbookTableModel::update_extent() {
  const int rows = wanted_rows();
  if (rows > shown_rows_) {
    // Both ends are inclusive and count from 0: growing from 100 to 103 rows inserts rows 100 to
    // 102.
    beginInsertRows({}, shown_rows_, rows - 1);
    shown_rows_ = rows;
    endInsertRows();
  } else if (rows < shown_rows_) {
    beginRemoveRows({}, rows, shown_rows_ - 1);
    shown_rows_ = rows;
    endRemoveRows();
  }
  const int columns = wanted_columns();
  if (columns > shown_columns_) {
    beginInsertColumns({}, shown_columns_, columns - 1);
    shown_columns_ = columns;
    endInsertColumns();
  } else if (columns < shown_columns_) {
    beginRemoveColumns({}, columns, shown_columns_ - 1);
    shown_columns_ = columns;
    endRemoveColumns();
  }
}

int WorkbookTableModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : shown_rows_;
}

int WorkbookTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_columns_;
}

QVariant WorkbookTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row() + 1;
  const int column = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole:
      return workbook_.text(sheet_, row, column);
    case Qt::EditRole:
      // Editing gets the number itself, not the text its format makes of it.
      if (workbook_.kind(sheet_, row, column) == CellKind::Number)
        return workbook_.number(sheet_, row, column);
      return workbook_.raw_text(sheet_, row, column);
    case Qt::BackgroundRole: {
      const auto it = backgrounds_.find({sheet_, row, column});
      return it == backgrounds_.end() ? QVariant() : QVariant(it->second);
    }
    case Qt::TextAlignmentRole:
      // Numbers stand right, texts left, as in a spreadsheet.
      if (workbook_.kind(sheet_, row, column) == CellKind::Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// Removing a mark that was not there changes nothing and queues no repaint.
void WorkbookTableModel::set_cell_background(int row, int column, const QColor& color) {
  if (color.isValid())
    backgrounds_[{sheet_, row, column}] = color;
  else if (backgrounds_.erase({sheet_, row, column}) == 0)
    return;
  mark_changed(row, column);
}

QColor WorkbookTableModel::cell_background(int row, int column) const {
  const auto it = backgrounds_.find({sheet_, row, column});
  return it == backgrounds_.end() ? QColor() : it->second;
}

void WorkbookTableModel::clear_cell_backgrounds() {
  // The marks of all sheets go, but only those of the active sheet are on screen and need a
  // repaint.
  const auto marked = std::exchange(backgrounds_, {});
  for (const auto& [cell, color] : marked)
    if (std::get<0>(cell) == sheet_) mark_changed(std::get<1>(cell), std::get<2>(cell));
}

QVariant WorkbookTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return column_letters(section + 1);
  return section + 1;
}

}  // namespace pq

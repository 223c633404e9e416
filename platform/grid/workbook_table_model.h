// Item model over one sheet of a Workbook, for a QTableView. Cells are read
// from the workbook when the view asks; nothing is kept per cell here but the
// few background marks a window sets.
//
// Writers change the workbook first and then call mark_changed(): changes are
// gathered into one rectangle and the views hear of them once, on the next
// turn of the event loop (or at flush()), so filling 65536 x 137 numbers costs
// one repaint instead of nine million signals.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QRect>
#include <map>
#include <tuple>

#include "platform/workbook.h"

namespace pq {

// "A", "B", ..., "Z", "AA", ... for columns counted from 1.
QString column_letters(int column);

class WorkbookTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit WorkbookTableModel(QObject* parent = nullptr);

  const Workbook& workbook() const { return workbook_; }
  // For writers; call mark_changed() for what they changed.
  Workbook& workbook() { return workbook_; }
  void replace_workbook(Workbook workbook);

  int sheet() const { return sheet_; }
  void set_sheet(int sheet);

  // The view shows at least this many rows and columns, more when cells or
  // the row count reach further.
  void set_minimum_extent(int rows, int columns);

  // A background colour for a cell of the active sheet (screen only: not part
  // of the workbook, not exported); an invalid colour removes it. A new
  // workbook starts without marks.
  void set_cell_background(int row, int column, const QColor& color);
  QColor cell_background(int row, int column) const;
  void clear_cell_backgrounds();

  void mark_changed(int row, int column) { mark_range_changed(row, column, row, column); }
  void mark_range_changed(int row1, int column1, int row2, int column2);
  // Delivers pending changes to the views now.
  void flush();
  bool has_pending_changes() const { return pending_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  void update_extent();
  int wanted_rows() const;
  int wanted_columns() const;

  Workbook workbook_;
  std::map<std::tuple<int, int, int>, QColor> backgrounds_;  // (sheet, row, column) -> colour
  int sheet_ = 1;
  int minimum_rows_ = 65536;
  int minimum_columns_ = 256;
  int shown_rows_ = 0;
  int shown_columns_ = 0;
  bool pending_ = false;
  QRect dirty_;  // x = column, y = row, both from 1
};

}  // namespace pq

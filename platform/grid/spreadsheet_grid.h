// The spreadsheet grid of every table: a workbook of one or more sheets shown
// in a table view with column letters and row numbers, tabs when there are
// several sheets. Cells are addressed (row, column) from 1 on the active sheet,
// or (sheet, row, column) with sheets from 1.
//
// Cell writes go to the workbook at once and reach the screen on the next
// turn of the event loop, so a window may fill thousands of cells in a row.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/workbook.h"
#include "platform/workbook_io.h"

class QTabBar;
class QTableView;

namespace pq {

class WorkbookTableModel;

class SpreadsheetGrid : public QWidget {
  Q_OBJECT

 public:
  explicit SpreadsheetGrid(QWidget* parent = nullptr);
  ~SpreadsheetGrid() override;

  // Cells of the active sheet. Setters return false for a cell outside the
  // sheet (row or column below 1 or past the sheet's limits).
  bool set_text(int row, int column, const QString& text);
  QString text(int row, int column) const;  // as shown, numbers through their format
  bool set_number(int row, int column, double value);
  // A numeric text such as "230.00" or "-1.5e3"; false (cell unchanged) when
  // the text is not a number.
  bool set_number_text(int row, int column, const QString& text);
  double number(int row, int column) const;  // 0 for a text or empty cell
  bool set_format(int row, int column, const QString& pattern);
  QString format(int row, int column) const;

  // Cells of any sheet; writing to a sheet past the last adds sheets up to it.
  bool set_sheet_text(int sheet, int row, int column, const QString& text);
  QString sheet_text(int sheet, int row, int column) const;

  // The file's workbook replaces the grid's; on failure the grid stays as it
  // was and `error` says why.
  bool load(const QString& path, QString* error = nullptr);
  // Writes the whole workbook (all sheets); the file is replaced atomically.
  bool write(const QString& path, FileType type, QString* error = nullptr) const;

  // Empties the cells of the range on the active sheet (contents; formats stay).
  void clear_range(int row1, int column1, int row2, int column2);

  // Makes the cell the active one; show_active_cell() scrolls it into view.
  bool select_cell(int row, int column);
  void show_active_cell();
  int active_row() const;     // 0 when no cell is active
  int active_column() const;  // 0 when no cell is active

  // The used rows of the active sheet.
  void set_row_count(int rows);
  int row_count() const;

  // Changes whenever the active cell moves: row * 256 + column (0 when none).
  int current_position() const;

  void take_focus();

  // Sheets: the active one is what the cell operations and the view use.
  int sheet_count() const;
  int active_sheet() const;
  void set_active_sheet(int sheet);

  const Workbook& workbook() const;
  void set_workbook(Workbook workbook);

  // The view shows at least this many rows and columns (default 65536 x 256).
  void set_shown_extent(int rows, int columns);

  QTableView* view() const { return view_; }
  WorkbookTableModel* model() const { return model_; }

 signals:
  void cell_clicked(int row, int column);
  // button: Qt::MouseButton; modifiers: Qt::KeyboardModifiers; x, y in pixels
  // of the cell area.
  void pointer_down(int button, int modifiers, int x, int y);
  void pointer_up(int button, int modifiers, int x, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool valid_cell(int row, int column);
  void refresh_tabs();

  WorkbookTableModel* model_;
  QTableView* view_;
  QTabBar* tabs_;
};

}  // namespace pq

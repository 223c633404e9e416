// The grid offscreen, read through its item model as the view reads it: cell
// texts and numbers with formats, batched updates, ranges, rows, sheets,
// selection and scrolling, pointer events, workbook files, background marks.
#include "platform/grid/spreadsheet_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include "platform/grid/workbook_table_model.h"

namespace {

// Each test gets its own grid, so cells, formats and sheets set in one never reach another. The
// helpers translate between the grid's addresses, which start at 1, and the model's indexes, which
// start at 0.
class GridTest : public ::testing::Test {
 protected:
  // What the view shows in a cell (row, column from 1).
  QString shown(int row, int column) {
    // Asks the model for its default display role, as the view does, rather than grid.text(). Cell
    // (2, 3) is index (1, 2).
    return grid.model()->data(grid.model()->index(row - 1, column - 1)).toString();
  }

  // Sends a press and a release to the middle of the cell, with Shift held so that tests can check
  // the modifiers. The grid must be shown first, because the position comes from the view's
  // current layout and scrolling.
  void click(const QModelIndex& index, Qt::MouseButton button) {
    QWidget* viewport = grid.view()->viewport();
    const QPointF at = grid.view()->visualRect(index).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // Qt's convention for the buttons held: a press includes its own button, a release no longer
      // does.
      QMouseEvent event(type, at, viewport->mapToGlobal(at), button,
                        type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                        Qt::ShiftModifier);
      QApplication::sendEvent(viewport, &event);
    }
  }

  pq::SpreadsheetGrid grid;
};

// Letters count in base 26 without a zero: 137 = 5 * 26 + 7 gives "EG", and 52 = 1 * 26 + 26 gives
// "AZ", not "B" and a zero.
TEST(GridHeaders, ColumnsAreLetteredLikeASpreadsheet) {
  const std::pair<int, const char*> cases[] = {
      {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {137, "EG"}, {256, "IV"},
  };
  pq::WorkbookTableModel model;
  for (const auto& [column, letters] : cases) {
    EXPECT_EQ(pq::column_letters(column), letters);
    EXPECT_EQ(model.headerData(column - 1, Qt::Horizontal).toString(), letters);
  }
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "1");
  EXPECT_EQ(model.headerData(65535, Qt::Vertical).toString(), "65536");
  // Lower bounds only: the model may offer more rows and columns than these.
  EXPECT_GE(model.rowCount(), 65536);
  EXPECT_GE(model.columnCount(), 137);
}

// One way of filling cell (2, 3), with the text it must show and the number it must hold; a cell
// holding text counts as 0.
struct CellCase {
  const char* what;
  std::function<bool(pq::SpreadsheetGrid&)> write;  // writes cell (2, 3)
  const char* shown;
  double number;
};

TEST_F(GridTest, CellsShowTheirTextOrTheirNumberThroughTheFormat) {
  // Display and value are checked apart: 229.996 shows as "230.00" but number() still returns
  // 229.996. Spaces around numeric text are ignored, and "01:2.50" stays text with the number 0
  // although it starts with digits.
  const CellCase cases[] = {
      {"text", [](pq::SpreadsheetGrid& g) { return g.set_text(2, 3, "电压(V)"); }, "电压(V)", 0},
      {"number, two decimals",
       [](pq::SpreadsheetGrid& g) {
         return g.set_format(2, 3, "######0.00") && g.set_number(2, 3, 229.996);
       },
       "230.00", 229.996},
      {"numeric text keeps the format",
       [](pq::SpreadsheetGrid& g) {
         return g.set_format(2, 3, "######0.000") && g.set_number_text(2, 3, " -1.5 ");
       },
       "-1.500", -1.5},
      {"general number", [](pq::SpreadsheetGrid& g) { return g.set_number(2, 3, 50); }, "50", 50},
      {"text over a number",
       [](pq::SpreadsheetGrid& g) { return g.set_number(2, 3, 7) && g.set_text(2, 3, "01:2.50"); },
       "01:2.50", 0},
  };
  for (const CellCase& c : cases) {
    // A new grid for each case; otherwise the format "######0.000" of one case would still apply
    // to the general number after it.
    pq::SpreadsheetGrid fresh;
    ASSERT_TRUE(c.write(fresh)) << c.what;
    const QModelIndex index = fresh.model()->index(1, 2);
    EXPECT_EQ(fresh.model()->data(index).toString(), c.shown) << c.what;
    EXPECT_EQ(fresh.text(2, 3), c.shown) << c.what;
    EXPECT_DOUBLE_EQ(fresh.number(2, 3), c.number) << c.what;
  }
}

TEST_F(GridTest, BadNumbersAndAddressesChangeNothing) {
  // A value already in the cell shows that a refused write leaves it alone, instead of storing 0.
  // The whole text must be a number, so "12abc" is refused too.
  ASSERT_TRUE(grid.set_number(1, 1, 3.5));
  EXPECT_FALSE(grid.set_number_text(1, 1, "abc"));
  EXPECT_FALSE(grid.set_number_text(1, 1, ""));
  EXPECT_FALSE(grid.set_number_text(1, 1, "12abc"));
  EXPECT_DOUBLE_EQ(grid.number(1, 1), 3.5);
  // Sheets, rows and columns all start at 1, so 0 is refused in each place, as is a column past
  // kMaxColumns.
  EXPECT_FALSE(grid.set_text(0, 1, "x"));
  EXPECT_FALSE(grid.set_number(1, 0, 1));
  EXPECT_FALSE(grid.set_text(1, pq::Workbook::kMaxColumns + 1, "x"));
  EXPECT_FALSE(grid.set_sheet_text(0, 1, 1, "x"));
  EXPECT_TRUE(grid.text(0, 0).isEmpty());
  // The refused write to sheet 0 must not have added a sheet, as a write to sheet 2 would.
  EXPECT_EQ(grid.sheet_count(), 1);
}

TEST_F(GridTest, AFillReachesTheViewAsOneChangeOnTheNextTurn) {
  int signals_seen = 0;
  QModelIndex top_left, bottom_right;
  QObject::connect(grid.model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     ++signals_seen;
                     top_left = a;
                     bottom_right = b;
                   });
  // 499 rows of 27 columns, 13473 writes, all within one turn of the event loop. One signal per
  // write would make a large fill slow.
  for (int row = 2; row <= 500; ++row)
    for (int column = 1; column <= 27; ++column) grid.set_number(row, column, row * column);
  EXPECT_EQ(signals_seen, 0);
  EXPECT_EQ(shown(500, 27), "13500") << "readable before the view hears of it";
  QApplication::processEvents();
  EXPECT_EQ(signals_seen, 1);
  // The single signal spans all the writes: cells (2, 1) to (500, 27) are indexes (1, 0) to (499,
  // 26).
  EXPECT_EQ(top_left, grid.model()->index(1, 0));
  EXPECT_EQ(bottom_right, grid.model()->index(499, 26));
}

TEST_F(GridTest, RowsPastTheShownOnesExtendTheView) {
  grid.set_number(70000, 2, 1.0);
  // The view hears of writes on the next turn, so events run before its row count is read.
  QApplication::processEvents();
  EXPECT_GE(grid.model()->rowCount(), 70000);
  EXPECT_TRUE(grid.select_cell(70000, 2));
  EXPECT_EQ(grid.active_row(), 70000);
}

TEST_F(GridTest, ClearRangeEmptiesContentsAndKeepsFormats) {
  for (int row = 1; row <= 3; ++row)
    for (int column = 1; column <= 3; ++column) {
      grid.set_format(row, column, "######0.00");
      // Each cell gets its own value, such as 2.1 in cell (2, 1), so a clear that reaches too far
      // shows up in a neighbour.
      grid.set_number(row, column, row + column / 10.0);
    }
  grid.clear_range(3, 3, 2, 2);  // corners in either order
  EXPECT_EQ(shown(1, 1), "1.10");
  EXPECT_EQ(shown(2, 1), "2.10");
  EXPECT_EQ(shown(1, 3), "1.30");
  for (int row = 2; row <= 3; ++row)
    for (int column = 2; column <= 3; ++column) {
      EXPECT_TRUE(shown(row, column).isEmpty()) << row << "," << column;
      EXPECT_DOUBLE_EQ(grid.number(row, column), 0.0);
    }
  // No format is set again here: "4.00" can only come from the one that outlived the clear.
  grid.set_number(2, 2, 4);
  EXPECT_EQ(shown(2, 2), "4.00");

  // The log table's "清除": rows 2 to 65536 of columns 1 to 27.
  grid.set_text(65536, 27, "last");
  // Starts at row 2, so the first row must survive, as a heading row would.
  grid.clear_range(2, 1, 65536, 27);
  EXPECT_TRUE(shown(65536, 27).isEmpty());
  EXPECT_EQ(shown(1, 2), "1.20");
}

TEST_F(GridTest, RowCountIsTheUsedRowsOfTheActiveSheet) {
  // The count can be set without writing a cell, and lowered again to 0.
  grid.set_row_count(10);
  EXPECT_EQ(grid.row_count(), 10);
  grid.set_row_count(0);
  EXPECT_EQ(grid.row_count(), 0);
}

TEST_F(GridTest, SelectedCellScrollsIntoViewAndMovesThePosition) {
  // Small enough that row 5000 lies far outside the viewport, so only scrolling can bring it in.
  grid.resize(400, 300);
  grid.show();
  QApplication::processEvents();
  const int at_start = grid.current_position();
  ASSERT_TRUE(grid.select_cell(5000, 3));
  grid.show_active_cell();
  EXPECT_EQ(grid.active_row(), 5000);
  EXPECT_EQ(grid.active_column(), 3);
  // The position is only compared, never read as a row or column: it must differ between cells and
  // come back the same for the same cell.
  const int there = grid.current_position();
  EXPECT_NE(there, at_start);
  EXPECT_GT(grid.view()->verticalScrollBar()->value(), 0);
  const QRect cell = grid.view()->visualRect(grid.model()->index(4999, 2));
  // Intersecting is enough: a cell cut off by the viewport's edge still counts as visible.
  EXPECT_TRUE(grid.view()->viewport()->rect().intersects(cell));

  ASSERT_TRUE(grid.select_cell(5000, 4));
  EXPECT_NE(grid.current_position(), there);
  ASSERT_TRUE(grid.select_cell(5000, 3));
  EXPECT_EQ(grid.current_position(), there);
  EXPECT_FALSE(grid.select_cell(0, 1));
}

TEST_F(GridTest, ClicksReportTheCellAndThePointer) {
  grid.resize(400, 300);
  grid.show();
  QApplication::processEvents();
  std::vector<std::pair<int, int>> cells;
  std::vector<std::array<int, 4>> downs, ups;
  QObject::connect(&grid, &pq::SpreadsheetGrid::cell_clicked, [&](int r, int c) {
    cells.push_back({r, c});
  });
  QObject::connect(&grid, &pq::SpreadsheetGrid::pointer_down, [&](int b, int m, int x, int y) {
    downs.push_back({b, m, x, y});
  });
  QObject::connect(&grid, &pq::SpreadsheetGrid::pointer_up, [&](int b, int m, int x, int y) {
    ups.push_back({b, m, x, y});
  });

  const QModelIndex index = grid.model()->index(2, 1);  // cell (3, 2)
  click(index, Qt::LeftButton);
  // Press and release together make one click, not two.
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0], std::make_pair(3, 2));
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  // Measured after the click, so it matches the reported point only while clicking does not scroll
  // the view.
  const QPoint center = grid.view()->visualRect(index).center();
  EXPECT_EQ(downs[0], (std::array<int, 4>{int(Qt::LeftButton), int(Qt::ShiftModifier), center.x(),
                                          center.y()}));
  EXPECT_EQ(ups[0][0], int(Qt::LeftButton));
  EXPECT_EQ(grid.active_row(), 3);
}

TEST_F(GridTest, TakeFocusGivesTheGridTheKeyboard) {
  QWidget window;
  auto* other = new QTableView(&window);
  // The grid shares a window with another view, so that the focus has somewhere else to be first.
  grid.setParent(&window);
  window.show();
  // focusWidget() reports a widget only in the active window, and no user activates one here.
  QApplication::setActiveWindow(&window);
  other->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), other);
  grid.take_focus();
  QApplication::processEvents();
  // The inner view takes the keys, not the grid widget around it.
  EXPECT_EQ(QApplication::focusWidget(), grid.view());
  // The window would delete its children when it goes out of scope, and the grid is a member of
  // the fixture; detaching it prevents a second destruction.
  grid.setParent(nullptr);
}

TEST_F(GridTest, SheetsAreAddressedByNumberAndShownAsTabs) {
  grid.set_text(1, 1, "first");
  // Writing to the next sheet number creates that sheet without making it active.
  EXPECT_TRUE(grid.set_sheet_text(2, 4, 5, "谐波"));
  EXPECT_EQ(grid.sheet_count(), 2);
  EXPECT_EQ(grid.sheet_text(2, 4, 5), "谐波");
  EXPECT_TRUE(grid.text(4, 5).isEmpty()) << "the active sheet is still 1";
  // Reading a sheet that does not exist gives empty text and adds none; the tab count below is
  // still 2.
  EXPECT_TRUE(grid.sheet_text(3, 1, 1).isEmpty());

  auto* tabs = grid.findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_FALSE(tabs->isHidden());
  tabs->setCurrentIndex(1);  // as a click on the tab does
  // Tabs and active sheet follow each other in both directions: the tab switches the sheet here,
  // and set_active_sheet moves the tab below.
  EXPECT_EQ(grid.active_sheet(), 2);
  EXPECT_EQ(shown(4, 5), "谐波");
  grid.set_active_sheet(1);
  EXPECT_EQ(shown(1, 1), "first");
  EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(GridTest, WrittenWorkbookLoadsBackIntoAnotherGrid) {
  QTemporaryDir dir;
  const QString path = dir.filePath("para.vts");
  grid.set_text(1, 1, "时间");
  grid.set_format(2, 9, "######0.00");
  grid.set_number(2, 9, 49.996);
  grid.set_sheet_text(2, 3, 3, "第二页");
  // More than the two rows written, so 25 can only come back if the file stores the count itself.
  grid.set_row_count(25);
  QString error;
  ASSERT_TRUE(grid.write(path, pq::FileType::Vts, &error)) << error.toStdString();

  pq::SpreadsheetGrid other;
  // A cell the file does not have, to tell replacing from merging.
  other.set_text(7, 7, "old");
  ASSERT_TRUE(other.load(path, &error)) << error.toStdString();
  EXPECT_EQ(other.text(1, 1), "时间");
  EXPECT_EQ(other.text(2, 9), "50.00");
  EXPECT_DOUBLE_EQ(other.number(2, 9), 49.996);
  EXPECT_EQ(other.format(2, 9), "######0.00");
  EXPECT_EQ(other.sheet_text(2, 3, 3), "第二页");
  EXPECT_EQ(other.row_count(), 25);
  EXPECT_TRUE(other.text(7, 7).isEmpty()) << "the file's workbook replaces the grid's";
  // Index (1, 8) is cell (2, 9): the view's model must have switched to the loaded workbook too.
  EXPECT_EQ(other.model()->data(other.model()->index(1, 8)).toString(), "50.00");
  EXPECT_EQ(other.findChild<QTabBar*>()->count(), 2);
}

TEST_F(GridTest, FailedLoadLeavesTheGridAsItWas) {
  QTemporaryDir dir;
  grid.set_text(1, 1, "keep");
  grid.set_number(2, 2, 5);
  QFile corrupt(dir.filePath("corrupt.vts"));
  ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
  corrupt.write("this is not a workbook\n");
  corrupt.close();

  // Three ways to fail: no file, a file with the wrong content, and a folder in place of a file.
  for (const QString& path :
       {dir.filePath("missing.vts"), dir.filePath("corrupt.vts"), dir.path()}) {
    QString error;
    EXPECT_FALSE(grid.load(path, &error)) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    EXPECT_EQ(grid.text(1, 1), "keep");
    EXPECT_DOUBLE_EQ(grid.number(2, 2), 5.0);
    EXPECT_EQ(shown(1, 1), "keep");
  }
}

}  // namespace

namespace {

// Background marks: shown through the view's background role, per sheet,
// not part of the workbook, cleared at once or by a new workbook.
TEST_F(GridTest, CellBackgroundsAreMarksOfTheViewNotOfTheWorkbook) {
  pq::WorkbookTableModel& model = *grid.model();
  grid.set_text(2, 3, QStringLiteral("x"));
  model.set_cell_background(2, 3, Qt::red);
  model.set_cell_background(4, 1, Qt::yellow);
  model.flush();
  EXPECT_EQ(model.data(model.index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::BackgroundRole).isValid());
  EXPECT_EQ(model.cell_background(4, 1), QColor(Qt::yellow));
  // Setting an invalid colour removes the mark.
  model.set_cell_background(4, 1, QColor());
  EXPECT_FALSE(model.cell_background(4, 1).isValid());
  // The workbook holds the text alone: an export carries no marks.
  pq::Workbook copy = grid.workbook();
  EXPECT_EQ(copy.text(1, 2, 3), QStringLiteral("x"));
  // Marks belong to their sheet.
  grid.set_sheet_text(2, 1, 1, QStringLiteral("second"));
  grid.set_active_sheet(2);
  // Cell (2, 3) is marked on sheet 1 only; the mark must be hidden here and return with its sheet.
  EXPECT_FALSE(model.cell_background(2, 3).isValid());
  grid.set_active_sheet(1);
  EXPECT_EQ(model.cell_background(2, 3), QColor(Qt::red));
  model.clear_cell_backgrounds();
  EXPECT_FALSE(model.cell_background(2, 3).isValid());
  model.set_cell_background(2, 3, Qt::red);
  grid.set_workbook(pq::Workbook());
  EXPECT_FALSE(model.cell_background(2, 3).isValid()) << "a new workbook starts unmarked";
}

}  // namespace

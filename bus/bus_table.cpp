/*
 * Lays out one good poll as a line of cells, the address in cell 0 and the log columns after it,
 * and builds the heading line in the same order, so the two must change together.
 */
#include "bus/bus_table.h"

#include <QCoreApplication>

#include "live/live_block.h"

namespace pq::bus {

namespace {

// The main window's log headings (live::kLogHeadings), which its log keeps as
// they are; the bus table shows them in the program's language.
const char* const kLogHeadingTexts[] = {
    QT_TRANSLATE_NOOP("pq::bus", "时间"),
    QT_TRANSLATE_NOOP("pq::bus", "电压(V)"),
    QT_TRANSLATE_NOOP("pq::bus", "电流(A)"),
    QT_TRANSLATE_NOOP("pq::bus", "有功功率   (W)"),
    QT_TRANSLATE_NOOP("pq::bus", "无功功率(Var)\n"),
    QT_TRANSLATE_NOOP("pq::bus", "视在功率(VA)"),
    QT_TRANSLATE_NOOP("pq::bus", "功率因数"),
    QT_TRANSLATE_NOOP("pq::bus", "夹角(I-U)"),
    QT_TRANSLATE_NOOP("pq::bus", "电压频率"),
    QT_TRANSLATE_NOOP("pq::bus", "电流频率"),
    QT_TRANSLATE_NOOP("pq::bus", "电压峰值+"),
    QT_TRANSLATE_NOOP("pq::bus", "电压峰值-"),
    QT_TRANSLATE_NOOP("pq::bus", "电流峰值+"),
    QT_TRANSLATE_NOOP("pq::bus", "电流峰值-"),
    QT_TRANSLATE_NOOP("pq::bus", "功率峰值+"),
    QT_TRANSLATE_NOOP("pq::bus", "功率峰值-"),
    QT_TRANSLATE_NOOP("pq::bus", "电压波峰系数"),
    QT_TRANSLATE_NOOP("pq::bus", "电流波峰系数"),
    QT_TRANSLATE_NOOP("pq::bus", "积分时间"),
    QT_TRANSLATE_NOOP("pq::bus", "总有功电能"),
    QT_TRANSLATE_NOOP("pq::bus", "正有功电能"),
    QT_TRANSLATE_NOOP("pq::bus", "负有功电能"),
    QT_TRANSLATE_NOOP("pq::bus", "总安时"),
    QT_TRANSLATE_NOOP("pq::bus", "正安时"),
    QT_TRANSLATE_NOOP("pq::bus", "负安时"),
};

// Finds the heading by its bytes in kLogHeadingTexts, which marks the same words for translation.
// A heading that differs by even a space or line break matches none and is shown as it stands, so
// a change in live::kLogHeadings has to be made there too.
QString shown_heading(const char* heading) {
  for (const char* text : kLogHeadingTexts)
    if (qstrcmp(text, heading) == 0) return QCoreApplication::translate("pq::bus", text);
  return QString::fromUtf8(heading);
}

}  // namespace

QString bus_sheet_name() { return QCoreApplication::translate("pq::bus", kBusSheetName); }

std::vector<TableCell> bus_table_headings() {
  std::vector<TableCell> row{TableCell::text(QCoreApplication::translate("pq::bus", "地址"))};
  for (const char* h : live::kLogHeadings) row.push_back(TableCell::text(shown_heading(h)));
  return row;
}

std::vector<TableCell> bus_table_row(int address, const live::PollResult& result) {
  // The row has its full width from the start, so a column the poll did not fill stays an empty
  // cell and the later ones keep their place. Since the address takes cell 0, a log column counted
  // from 1 is its own index: col 3 goes to row[3]. Columns outside 1 to kLogColumns are dropped.
  std::vector<TableCell> row(1 + live::kLogColumns);
  row[0] = TableCell::number(address);
  for (const live::CellText& cell : result.log_cells)
    if (cell.col >= 1 && cell.col <= live::kLogColumns)
      row[static_cast<std::size_t>(cell.col)] = TableCell::text(cell.text);
  return row;
}

}  // namespace pq::bus

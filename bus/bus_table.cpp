#include "bus/bus_table.h"

#include "live/live_block.h"

namespace pq::bus {

std::vector<TableCell> bus_table_headings() {
  std::vector<TableCell> row{TableCell::text(QStringLiteral("地址"))};
  for (const char* h : live::kLogHeadings) row.push_back(TableCell::text(QString::fromUtf8(h)));
  return row;
}

std::vector<TableCell> bus_table_row(int address, const live::PollResult& result) {
  std::vector<TableCell> row(1 + live::kLogColumns);
  row[0] = TableCell::number(address);
  for (const live::CellText& cell : result.log_cells)
    if (cell.col >= 1 && cell.col <= live::kLogColumns)
      row[static_cast<std::size_t>(cell.col)] = TableCell::text(cell.text);
  return row;
}

}  // namespace pq::bus

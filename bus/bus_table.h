// The polls of several instruments as one table: the address, then the
// main window's log row. pqlink's export and the window's "保存为Excel" write it.
#pragma once

#include <QString>
#include <vector>

#include "live/poll_result.h"
#include "platform/table_stream.h"

namespace pq::bus {

inline constexpr const char* kBusSheetName = QT_TRANSLATE_NOOP("pq::bus", "多表数据");
// The sheet's name in the program's language (nothing reads the table back).
QString bus_sheet_name();

// In the program's language: the table is read by people only.
std::vector<TableCell> bus_table_headings();
std::vector<TableCell> bus_table_row(int address, const live::PollResult& result);

}  // namespace pq::bus

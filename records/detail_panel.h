// The detail panel "F1Book2": one record of the list in readable form, its
// values beside their labels, standard and mode as words, and both harmonic
// tables. It only reads the list.
#pragma once

#include "platform/grid/spreadsheet_grid.h"
#include "records/detail_panel_cells.h"

namespace pq::records {

class DetailPanel : public SpreadsheetGrid {
  Q_OBJECT

 public:
  explicit DetailPanel(QWidget* parent = nullptr);

  // Shows row `row` of the list's active sheet; the panel keeps it until the
  // next call.
  void show_list_row(const SpreadsheetGrid& list, int row);
  void show_row(const ListRow& row);
};

}  // namespace pq::records

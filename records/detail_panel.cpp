#include "records/detail_panel.h"

#include <QHeaderView>
#include <QTableView>

#include "platform/grid/workbook_table_model.h"
#include "widgets/control_names.h"

namespace pq::records {

DetailPanel::DetailPanel(QWidget* parent) : SpreadsheetGrid(parent) {
  name_control(this, QStringLiteral("F1Book2"));
  set_workbook(design_panel_sheet());
  set_shown_extent(kPanelRows, kPanelColumns);
  // A panel, not a sheet: no headers; each column as wide as its widest
  // text, the title of the harmonic tables across the first three.
  QTableView* table = view();
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->setSpan(11, 0, 1, 3);
}

void DetailPanel::show_list_row(const SpreadsheetGrid& list, int row) {
  show_row(read_list_row(list.workbook(), list.active_sheet(), row));
}

void DetailPanel::show_row(const ListRow& row) {
  show_record(model()->workbook(), row);
  model()->mark_range_changed(1, 1, kPanelRows, kPanelColumns);
}

}  // namespace pq::records

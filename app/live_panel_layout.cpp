/*
 * Builds the live panel's label texts as a list of row, column and text: one for each entry of the
 * live value table, then three for each energy name.
 */
#include "app/live_panel_layout.h"

#include <QCoreApplication>

#include "live/live_block.h"

namespace pq::app {

std::vector<live::CellText> live_panel_labels() {
  std::vector<live::CellText> labels;
  // Each value's label stands just left of its cell.
  for (const live::LiveValue& v : live::kLiveValues)
    labels.push_back({v.row, v.col - 1, live::value_label(v)});
  // Energy rows carry labels only.
  const char* const energies[] = {"Eph-", "Eqm+", "Eqm-", "Eqh+", "Eqh-"};
  // Five names from row 15 end at row 19, which is kLivePanelRows; a sixth would fall outside the
  // shown extent.
  int row = 15;
  for (const char* name : energies) {
    const QString base = QString::fromUtf8(name);
    labels.push_back({row, 2, QCoreApplication::translate("pq::app", "%1(当前)").arg(base)});
    labels.push_back({row, 4, QCoreApplication::translate("pq::app", "%1(上次)").arg(base)});
    labels.push_back({row, 6, QCoreApplication::translate("pq::app", "%1(前次)").arg(base)});
    ++row;
  }
  return labels;
}

}  // namespace pq::app

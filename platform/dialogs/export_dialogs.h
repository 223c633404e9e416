// The export's real dialogs, and the export of a grid's workbook (see
// platform/export/export_flow.h for the flow itself).
#pragma once

#include "platform/export/export_flow.h"

class QWidget;

namespace pq {

class SpreadsheetGrid;

// The real dialogs: a save dialog with the filters "*.XLS" (default),
// "*.xlsx" and "*.csv", default suffix "XLS", and message boxes as the
// program's own: the message without an icon, named "message", the overwrite
// question named "question", each with its text as accessible name.
class QtExportUi : public ExportUi {
 public:
  explicit QtExportUi(QWidget* parent) : parent_(parent) {}
  std::optional<SaveChoice> choose_file(const QString& folder,
                                        const QString& proposed_name) override;
  bool confirm_overwrite(const QString& path) override;
  void show_message(const QString& text) override;

 private:
  QWidget* parent_;
};

// export_workbook with the grid's whole workbook.
bool export_grid(const SpreadsheetGrid& grid, const ExportRequest& request, QString& export_folder,
                 ExportUi& ui, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace pq

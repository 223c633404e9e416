/*
 * Puts the export's questions to the user through modal Qt dialogs and hands the answers back as
 * plain values. The save dialog yields a path and the type of its filter, and the message boxes
 * come from the shared builder. Nothing is written here: the grid's export passes its workbook on
 * to the common flow, which calls these dialogs in turn.
 */
#include "platform/dialogs/export_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

#include "platform/dialogs/message_box.h"
#include "platform/grid/spreadsheet_grid.h"

namespace pq {

std::optional<SaveChoice> QtExportUi::choose_file(const QString& folder,
                                                  const QString& proposed_name) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The export asks itself, so that a "no" can bring the dialog back.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList filters;
  for (const ExportFilter& entry : kExportFilters) filters << QString::fromUtf8(entry.filter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  // Set by hand for the first filter, because filterSelected reports only the user's later
  // changes.
  dialog.setDefaultSuffix(QString::fromLatin1(kExportFilters[0].suffix));
  // The suffix has to follow the filter, or a name typed without one would keep the suffix of the
  // first. The lambda holds its own copy of the filters and goes with the dialog, its context
  // object.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, filters](const QString& filter) {
                     const qsizetype index = filters.indexOf(filter);
                     if (index >= 0)
                       dialog.setDefaultSuffix(QString::fromLatin1(kExportFilters[index].suffix));
                   });
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.selectFile(proposed_name);
  // An accepted dialog without a file counts as cancelled, which also keeps front() below off an
  // empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  SaveChoice choice;
  choice.path = dialog.selectedFiles().front();
  // The position in filters is also the index into kExportFilters, as the list was built in that
  // order; an unknown filter falls back to the first.
  const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
  choice.filter_type = kExportFilters[index >= 0 ? index : 0].type;
  return choice;
}

// The boxes carry names as the program's other message boxes do, so that
// automation and accessibility tools find them by name and text.
bool QtExportUi::confirm_overwrite(const QString& path) {
  const QString text = QCoreApplication::translate("pq::platform", "%1 已存在。\n要替换它吗？")
                           .arg(QFileInfo(path).fileName());
  // Freed on return although it has a parent; otherwise each box would live on until the parent
  // goes.
  std::unique_ptr<QMessageBox> box(make_message_box(
      parent_, {text, QMessageBox::Yes | QMessageBox::No,
                QCoreApplication::translate("pq::platform", "另存为"), QMessageBox::Question,
                QStringLiteral("question"), QMessageBox::No}));
  // Any result other than Yes counts as a refusal.
  return box->exec() == QMessageBox::Yes;
}

void QtExportUi::show_message(const QString& text) {
  MessageBoxSpec spec;
  spec.text = text;
  std::unique_ptr<QMessageBox> box(make_message_box(parent_, spec));
  box->exec();
}

bool export_grid(const SpreadsheetGrid& grid, const ExportRequest& request, QString& export_folder,
                 ExportUi& ui, const QDateTime& now) {
  return export_workbook(grid.workbook(), request, export_folder, ui, now);
}

}  // namespace pq

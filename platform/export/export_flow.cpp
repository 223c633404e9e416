#include "platform/export/export_flow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

#include "platform/dialogs/message_box.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/xls/xls_writer.h"

namespace pq {

namespace {

struct FilterEntry {
  const char* filter;
  const char* suffix;
  FileType type;
};

// The first one is the default, as the program always offered "*.XLS".
constexpr FilterEntry kFilters[] = {
    {"*.XLS", "XLS", FileType::Excel97},
    {"Excel 2007+ (*.xlsx)", "xlsx", FileType::Xlsx},
    {"CSV UTF-8 (*.csv)", "csv", FileType::Csv},
};

}  // namespace

std::optional<SaveChoice> QtExportUi::choose_file(const QString& folder,
                                                  const QString& proposed_name) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The export asks itself, so that a "no" can bring the dialog back.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList filters;
  for (const FilterEntry& entry : kFilters) filters << QString::fromUtf8(entry.filter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  dialog.setDefaultSuffix(QString::fromLatin1(kFilters[0].suffix));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, filters](const QString& filter) {
                     const qsizetype index = filters.indexOf(filter);
                     if (index >= 0)
                       dialog.setDefaultSuffix(QString::fromLatin1(kFilters[index].suffix));
                   });
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.selectFile(proposed_name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  SaveChoice choice;
  choice.path = dialog.selectedFiles().front();
  const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
  choice.filter_type = kFilters[index >= 0 ? index : 0].type;
  return choice;
}

// The boxes carry names as the program's other message boxes do, so that
// automation and accessibility tools find them by name and text.
bool QtExportUi::confirm_overwrite(const QString& path) {
  const QString text = QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName());
  std::unique_ptr<QMessageBox> box(make_message_box(
      parent_, {text, QMessageBox::Yes | QMessageBox::No, QStringLiteral("另存为"),
                QMessageBox::Question, QStringLiteral("question"), QMessageBox::No}));
  return box->exec() == QMessageBox::Yes;
}

void QtExportUi::show_message(const QString& text) {
  MessageBoxSpec spec;
  spec.text = text;
  std::unique_ptr<QMessageBox> box(make_message_box(parent_, spec));
  box->exec();
}

QString too_many_rows_for_xls_message(int rows) {
  return QStringLiteral("共%1行，超过Excel 97-2003 (*.XLS)文件的%2行上限，请选择%3格式另存。")
      .arg(rows)
      .arg(kXlsMaxRows)
      .arg(QString::fromUtf8(kFilters[1].filter));
}

QString proposed_export_name(const QString& prefix, const QDateTime& when) {
  return prefix + when.toString(QStringLiteral("(yyMMddHHmmss)"));
}

FileType export_type_for(const SaveChoice& choice) {
  const FileType by_name = file_type_for_path(choice.path);
  if (by_name == FileType::Excel97 || by_name == FileType::Xlsx || by_name == FileType::Csv)
    return by_name;
  return choice.filter_type;
}

bool export_workbook(const Workbook& workbook, const ExportRequest& request, QString& export_folder,
                     ExportUi& ui, const QDateTime& now) {
  QString proposed = proposed_export_name(request.prefix, now);
  QString folder = export_folder;
  std::optional<SaveChoice> choice;
  for (;;) {
    choice = ui.choose_file(folder, proposed);
    if (!choice || choice->path.isEmpty()) return false;
    // An .xls file cannot hold the rows past 65536: refuse rather than lose
    // them, before anything is asked or written.
    if (export_type_for(*choice) == FileType::Excel97) {
      if (const int rows = xls_row_overflow(workbook); rows > 0) {
        ui.show_message(too_many_rows_for_xls_message(rows));
        return false;
      }
    }
    const QFileInfo chosen(choice->path);
    if (!chosen.exists() || ui.confirm_overwrite(choice->path)) break;
    // "No" to replacing: back to the dialog where the user was.
    folder = chosen.absolutePath();
    proposed = chosen.fileName();
  }

  QString error;
  if (!write_workbook(workbook, choice->path, export_type_for(*choice), &error)) return false;

  const QString chosen_folder = QFileInfo(choice->path).absolutePath();
  if (request.follow_folder && !request.folder_after_message) export_folder = chosen_folder;
  ui.show_message(request.success_message);
  if (request.follow_folder && request.folder_after_message) export_folder = chosen_folder;
  return true;
}

bool export_grid(const SpreadsheetGrid& grid, const ExportRequest& request, QString& export_folder,
                 ExportUi& ui, const QDateTime& now) {
  return export_workbook(grid.workbook(), request, export_folder, ui, now);
}

}  // namespace pq

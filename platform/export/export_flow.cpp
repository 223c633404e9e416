#include "platform/export/export_flow.h"

#include <QFileInfo>

#include "platform/xls/xls_writer.h"

namespace pq {

QString too_many_rows_for_xls_message(int rows) {
  return QStringLiteral("共%1行，超过Excel 97-2003 (*.XLS)文件的%2行上限，请选择%3格式另存。")
      .arg(rows)
      .arg(kXlsMaxRows)
      .arg(QString::fromUtf8(kExportFilters[1].filter));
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

}  // namespace pq

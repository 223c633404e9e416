/*
 * Leads an export from the question of where to save to the closing message. The target is settled
 * first, with the type, the row limit and any overwriting decided before a byte is written; then
 * the workbook is written, and only after success does the announcement run and the remembered
 * folder move. Exports that write by other means can call the first and last steps on their own.
 */
#include "platform/export/export_flow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <climits>

#include "platform/xls/xls_writer.h"

namespace pq {

QString too_many_rows_for_xls_message(int rows) {
  return QCoreApplication::translate(
             "pq::platform", "共%1行，超过Excel 97-2003 (*.XLS)文件的%2行上限，请选择%3格式另存。")
      .arg(rows)
      .arg(kXlsMaxRows)
      .arg(QString::fromUtf8(kExportFilters[1].filter));
}

QString proposed_export_name(const QString& prefix, const QDateTime& when) {
  return prefix + when.toString(QStringLiteral("(yyMMddHHmmss)"));
}

// The extension typed wins over the filter: a.csv chosen under "*.XLS" is written as CSV, while
// a.txt takes the filter's type.
FileType export_type_for(const SaveChoice& choice) {
  const FileType by_name = file_type_for_path(choice.path);
  if (by_name == FileType::Excel97 || by_name == FileType::Xlsx || by_name == FileType::Csv)
    return by_name;
  return choice.filter_type;
}

std::optional<ExportTarget> choose_export_target(ExportUi& ui, const QString& folder,
                                                 const QString& proposed_name,
                                                 const std::function<qint64()>& rows) {
  QString where = folder;
  QString proposed = proposed_name;
  for (;;) {
    const std::optional<SaveChoice> choice = ui.choose_file(where, proposed);
    if (!choice || choice->path.isEmpty()) return std::nullopt;
    const FileType type = export_type_for(*choice);
    // An .xls file cannot hold the rows past 65536: refuse rather than lose
    // them, before anything is asked or written.
    if (type == FileType::Excel97) {
      // The limit itself still passes: 65536 rows are written, 65537 are refused. The count is
      // clamped for the message, which takes an int.
      if (const qint64 n = rows(); n > kXlsMaxRows) {
        ui.show_message(
            too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(n, INT_MAX))));
        return std::nullopt;
      }
    }
    const QFileInfo chosen(choice->path);
    // The question is asked only when the file exists; a new name is accepted at once.
    if (!chosen.exists() || ui.confirm_overwrite(choice->path))
      return ExportTarget{choice->path, type};
    // "No" to replacing: back to the dialog where the user was.
    where = chosen.absolutePath();
    // Together with the folder above, this reopens the dialog on the refused file instead of the
    // first proposal.
    proposed = chosen.fileName();
  }
}

// Call it only once the file is in place, as it reports success unconditionally. The two folder
// steps exclude each other, so keep_folder runs at most once, and not at all without
// follow_folder.
void announce_export(const ExportRequest& request, const QString& written, ExportUi& ui,
                     const std::function<void(const QString& folder)>& keep_folder) {
  const QString chosen_folder = QFileInfo(written).absolutePath();
  if (request.follow_folder && !request.folder_after_message) keep_folder(chosen_folder);
  ui.show_message(request.success_message);
  if (request.follow_folder && request.folder_after_message) keep_folder(chosen_folder);
}

bool export_workbook(const Workbook& workbook, const ExportRequest& request, QString& export_folder,
                     ExportUi& ui, const QDateTime& now) {
  // The row count is wrapped in a lambda, so it is worked out only if .XLS is chosen.
  const std::optional<ExportTarget> target =
      choose_export_target(ui, export_folder, proposed_export_name(request.prefix, now),
                           [&] { return static_cast<qint64>(xls_row_overflow(workbook)); });
  if (!target) return false;
  QString error;
  // A failed write returns before the announcement, so export_folder keeps its value and no
  // success message appears.
  if (!write_workbook(workbook, target->path, target->type, &error)) return false;
  announce_export(request, target->path, ui,
                  [&export_folder](const QString& folder) { export_folder = folder; });
  return true;
}

}  // namespace pq

// "保存为Excel": the one export of a table, shared by the windows. A save
// dialog opens in the export folder with a proposed name prefix +
// "(YYMMDDhhmmss)"; the grid's whole workbook is written to the chosen file,
// replacing it atomically; then the window's success message. Cancelling, an
// empty path or a failed write end the export silently with nothing changed.
// A workbook with rows past 65536 is not written as .xls (the format would
// lose them): a message names the limit and the .xlsx choice, and nothing is
// written.
//
// Its steps serve the exports that write on a thread of their own (see
// export_job.h): choose_export_target first, announce_export once written.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "platform/workbook.h"
#include "platform/workbook_io.h"

namespace pq {

struct ExportRequest {
  QString prefix;           // "数据", "记录", "谐波数据"
  QString success_message;  // "导出常规数据成功！", ...
  // The export folder becomes the chosen file's folder once the file is
  // written: before the success message, or after it when
  // folder_after_message is set.
  bool follow_folder = false;
  bool folder_after_message = false;
};

// What the user chose in the save dialog.
struct SaveChoice {
  QString path;
  FileType filter_type = FileType::Excel97;  // the type of the chosen filter
};

// The dialogs of the export, so that tests can stand in for the user.
class ExportUi {
 public:
  virtual ~ExportUi() = default;
  // Empty when the user cancels.
  virtual std::optional<SaveChoice> choose_file(const QString& folder,
                                                const QString& proposed_name) = 0;
  // Asked when the chosen file exists; false keeps it and ends the export.
  virtual bool confirm_overwrite(const QString& path) = 0;
  virtual void show_message(const QString& text) = 0;
};

// The save dialog's filters, in order; the first one is the default, as the
// program always offered "*.XLS".
struct ExportFilter {
  const char* filter;
  const char* suffix;  // the default suffix while the filter is chosen
  FileType type;
};
inline constexpr ExportFilter kExportFilters[] = {
    {"*.XLS", "XLS", FileType::Excel97},
    {"Excel 2007+ (*.xlsx)", "xlsx", FileType::Xlsx},
    {"CSV UTF-8 (*.csv)", "csv", FileType::Csv},
};

// Why a workbook of `rows` rows is not written as .xls.
QString too_many_rows_for_xls_message(int rows);

// prefix + "(YYMMDDhhmmss)": 数据(171013143005) on 13 October 2017, 14:30:05.
QString proposed_export_name(const QString& prefix, const QDateTime& when);

// The file type for a chosen path: by its extension (.xls, .xlsx, .csv, any
// letter case), else the type of the chosen filter.
FileType export_type_for(const SaveChoice& choice);

// The file an export writes, as the user chose it.
struct ExportTarget {
  QString path;
  FileType type = FileType::Excel97;
};

// The first step of every export: the save dialog opens in `folder` with
// `proposed_name`. An .XLS choice for a table of more than 65536 rows
// (`rows()`, asked only then) is refused with a message naming the limit.
// An existing file is replaced only after a "yes"; a "no" brings the dialog
// back where the user was. Empty when the user cancels or .XLS is refused.
std::optional<ExportTarget> choose_export_target(ExportUi& ui, const QString& folder,
                                                 const QString& proposed_name,
                                                 const std::function<qint64()>& rows);

// The last step of an export whose file `written` is in place: the export
// folder follows it (`keep_folder` is given the file's folder) as the request
// says, around the success message.
void announce_export(const ExportRequest& request, const QString& written, ExportUi& ui,
                     const std::function<void(const QString& folder)>& keep_folder);

// Runs the export; true when the file was written. `export_folder` is where
// the dialog opens and what follows the chosen file.
bool export_workbook(const Workbook& workbook, const ExportRequest& request, QString& export_folder,
                     ExportUi& ui, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace pq

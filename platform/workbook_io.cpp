/*
 * Routes a workbook write to the writer of the given file type and a load to the .vts reader. The
 * type may come from a path's extension or straight from the caller; an Unknown type writes
 * nothing and fails with a message.
 */
#include "platform/workbook_io.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/csv_writer.h"
#include "platform/vts_file.h"
#include "platform/xls/xls_writer.h"
#include "platform/xlsx_writer.h"

namespace pq {

FileType file_type_for_path(const QString& path) {
  // suffix() is what follows the last dot, so "a.b.XLS" gives "xls"; a name without a dot gives an
  // empty string and so Unknown.
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"xls") return FileType::Excel97;
  if (ext == u"vts") return FileType::Vts;
  if (ext == u"xlsx") return FileType::Xlsx;
  if (ext == u"csv") return FileType::Csv;
  return FileType::Unknown;
}

bool write_workbook(const Workbook& workbook, const QString& path, FileType type, QString* error,
                    const WriteStop& stop) {
  switch (type) {
    case FileType::Excel97:
      return write_xls(workbook, path, error, nullptr, stop);
    case FileType::Vts:
      return save_vts(workbook, path, error);
    case FileType::Xlsx:
      return write_xlsx(workbook, path, error, stop);
    case FileType::Csv:
      return write_csv(workbook, path, error, 1, stop);
    case FileType::Unknown:
      break;
  }
  if (error) *error = QCoreApplication::translate("pq::platform", "未知的文件类型：%1").arg(path);
  return false;
}

bool load_workbook(const QString& path, Workbook* out, QString* error) {
  return load_vts(path, out, error);  // the file's header decides, not its name
}

}  // namespace pq

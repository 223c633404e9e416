/*
 * Builds the workbook a download fills: the template if it loads, a blank one-sheet list if not,
 * with the sheet name translated last in both cases.
 */
#include "records/record_list.h"

#include <QCoreApplication>

#include "platform/number_format.h"
#include "platform/system/program_folders.h"
#include "platform/workbook_io.h"

namespace pq::records {

QString record_template_path() { return data_file_path(QStringLiteral("data.vts")); }

Workbook blank_record_list() {
  Workbook book;
  book.set_sheet_name(1, QString::fromUtf8(kListSheetName));
  return book;
}

void translate_list_sheet_name(Workbook& book) {
  // Matches the untranslated name, so a sheet named otherwise is left alone.
  if (book.sheet_count() >= 1 && book.sheet_name(1) == QString::fromUtf8(kListSheetName))
    book.set_sheet_name(1, QCoreApplication::translate("pq::records", "记录"));
}

Workbook start_record_list(const QString& template_path, QString* note) {
  Workbook book;
  QString error;
  if (!load_workbook(template_path, &book, &error)) {
    if (note) *note = QStringLiteral("%1: %2").arg(template_path, error);
    // Replaces whatever the failed load left in the book, so no partial template gets through.
    book = blank_record_list();
  } else if (note) {
    note->clear();
  }
  translate_list_sheet_name(book);
  return book;
}

QString value_text(RecordLayout layout, double value) {
  return format_number(value, QString::fromLatin1(geometry(layout).pattern));
}

}  // namespace pq::records

// A run of the journal as a table: one row per poll with its local time and
// all 27 values of the live block, a failed poll as a row saying so.
// Streamed from the journal into the file: memory stays flat however long
// the run.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>

#include "journal/journal.h"
#include "platform/workbook_io.h"
#include "platform/write_stop.h"

namespace pq::run_export {

// The sheet is named as the log table's sheet whatever the language.
// The sheet of a run's export, in the program's language like its headings.
QString run_sheet_name();
// A failed poll's row says so: kGapText in Chinese, gap_text() as written.
inline constexpr const char* kGapSource = QT_TRANSLATE_NOOP("pq::run_export", "召测失败");
inline const QString kGapText = QString::fromUtf8(kGapSource);
QString gap_text();

// The headings and texts of an export follow the installed language.
// The heading row: "时间", then the headings of the log table for values 0
// to 25 and "值26" for the last one, which the log table has no column for.
QStringList run_export_headings();

// Rows the export of `run` writes, headings included. Without the journal the
// rows of a parameter read or of acquisitions are not known: 1.
qint64 run_export_rows(const journal::RunSummary& run);
qint64 run_export_rows(journal::Journal& journal, const journal::RunSummary& run);

// A parameter read (a run of kind params) is written as one row per value:
// its caption, register, the register words as sent, the value and the text
// shown for it.
QStringList params_export_headings();
QString unfinished_read_text();  // "召测未完成"

// A harmonics run is written acquisition by acquisition, each after a row
// with its time: the harmonic table as the harmonics window exports it
// (summary, orders, waveform cells), then the waveforms as numbers, one row
// a sample: its number, voltage, current. A blank row between acquisitions.
QString acquisition_time_text();     // "采集时间"
QString damaged_acquisition_text();  // "谐波数据已损坏，无法导出！"
QStringList waveform_export_headings();

// The polls of `run` as a table (a patrol's export): a row a poll.
bool export_polls(journal::Journal& journal, const journal::RunSummary& run, const QString& path,
                  FileType type, QString* error,
                  const std::function<void(qint64, qint64)>& progress = {},
                  const WriteStop& stop = {});

// The polls of `run` with from_ms <= t < to_ms (a span of its trend), as export_polls writes them.
bool export_polls_between(journal::Journal& journal, const journal::RunSummary& run, qint64 from_ms,
                          qint64 to_ms, const QString& path, FileType type, QString* error,
                          const std::function<void(qint64, qint64)>& progress = {},
                          const WriteStop& stop = {});

// Writes the polls of `run` (the values of a parameter read, the acquisitions of a harmonics run)
// to `path` as `type`. `progress(done, total)` is called every few thousand rows. A run too long
// for .XLS is refused before anything is written, with the export's shared message; a journal
// that cannot be read to the run's end (damaged) leaves `path` as it was. False with *error.
// `stop` is asked at every row: true ends the export there, leaving `path` as it was.
bool export_run(journal::Journal& journal, const journal::RunSummary& run, const QString& path,
                FileType type, QString* error,
                const std::function<void(qint64, qint64)>& progress = {},
                const WriteStop& stop = {});

// Why an export stopped: the journal could not be read to the run's end.
QString damaged_journal_message(const QString& journal_path, qint64 rows_read);

// The local time of a poll as exported: "yyyy-MM-dd HH:mm:ss.zzz".
QString poll_time_text(qint64 t_ms, int utc_offset_s);

// A float of the instrument as the double that prints the same (229.996f
// becomes 229.996, not 229.99600219726562).
double shortest_double(float value);

}  // namespace pq::run_export

/*
 * Hands a run to the writer its kind names in the table of run kinds, and supplies the headings,
 * texts, times and numbers that the writers put into their rows. Counting rows and writing them go
 * through the same lookup, so both follow the same kind, and both fall back to polls when the kind
 * is unknown. Texts are translated at each call and not kept, so they follow the translator
 * installed at that moment.
 */
#include "run_export/run_export.h"

#include <QTimeZone>
#include <charconv>
#include <cstdlib>

#include "live/live_block.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

namespace {

// `text` reaches translate() through a pointer, where lupdate cannot see it, so callers pass a
// literal marked with QT_TRANSLATE_NOOP in this same context.
QString translated(const char* text) { return QCoreApplication::translate("pq::run_export", text); }

}  // namespace

QString gap_text() { return translated(kGapSource); }
QString run_sheet_name() { return translated(QT_TRANSLATE_NOOP("pq::run_export", "数据")); }
QString unfinished_read_text() {
  return translated(QT_TRANSLATE_NOOP("pq::run_export", "召测未完成"));
}
QString acquisition_time_text() {
  return translated(QT_TRANSLATE_NOOP("pq::run_export", "采集时间"));
}
QString damaged_acquisition_text() {
  return translated(QT_TRANSLATE_NOOP("pq::run_export", "谐波数据已损坏，无法导出！"));
}

// The log table's headings are live's texts, translated in its context.
QStringList run_export_headings() {
  QStringList headings;
  // Columns count from 1 and the heading array from 0: column 1 takes heading 0.
  for (int col = 1; col <= live::kLogColumns; ++col)
    headings << QCoreApplication::translate("pq::live",
                                            live::kLogHeadings[static_cast<std::size_t>(col - 1)])
                    .trimmed();
  headings << QCoreApplication::translate("pq::run_export", "值26");
  return headings;
}

QStringList waveform_export_headings() {
  return {QCoreApplication::translate("pq::run_export", "序号"),
          QCoreApplication::translate("pq::run_export", "电压"),
          QCoreApplication::translate("pq::run_export", "电流")};
}

QStringList params_export_headings() {
  return {QCoreApplication::translate("pq::run_export", "参数"),
          QCoreApplication::translate("pq::run_export", "寄存器"),
          QCoreApplication::translate("pq::run_export", "原始数据"),
          QCoreApplication::translate("pq::run_export", "数值"),
          QCoreApplication::translate("pq::run_export", "显示值")};
}

// An unknown kind is counted as polls, matching export_run: 10 polls and 2 gaps give 13 rows with
// the headings.
qint64 run_export_rows(Journal& journal, const RunSummary& run) {
  const RunKind* kind = run_kind(run.kind);
  return kind ? kind->rows(journal, run) : run_export_rows(run);
}

// The offset is the run's own, in seconds, so the computer's time zone plays no part: t_ms 0 with
// 28800 gives 1970-01-01 08:00:00.000.
QString poll_time_text(qint64 t_ms, int utc_offset_s) {
  return QDateTime::fromMSecsSinceEpoch(t_ms, Qt::OffsetFromUTC, utc_offset_s)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// `rows_read` leaves out the heading row: the poll writer passes its row count less one.
QString damaged_journal_message(const QString& journal_path, qint64 rows_read) {
  return QCoreApplication::translate("pq::run_export",
                                     "测量日志 %1 已损坏：读出%2行轮询后无法继续读取，未导出。")
      .arg(journal_path)
      .arg(rows_read);
}

double shortest_double(float value) {
  char text[32];
  // Without a precision, to_chars writes the fewest digits that read back as the same float; one
  // byte is held back for the terminator strtod needs.
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

// A kind this program does not know is written as its polls.
bool export_run(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                QString* error, const std::function<void(qint64, qint64)>& progress,
                const WriteStop& stop) {
  const RunKind* kind = run_kind(run.kind);
  return kind ? kind->write(journal, run, path, type, error, progress, stop)
              : export_polls(journal, run, path, type, error, progress, stop);
}

}  // namespace pq::run_export

#include "run_export/run_export.h"

#include <QTimeZone>
#include <charconv>
#include <cstdlib>

#include "live/live_block.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

QStringList run_export_headings() {
  QStringList headings;
  for (int col = 1; col <= live::kLogColumns; ++col)
    headings << QString::fromUtf8(live::kLogHeadings[static_cast<std::size_t>(col - 1)]).trimmed();
  headings << QStringLiteral("值26");
  return headings;
}

QStringList waveform_export_headings() {
  return {QStringLiteral("序号"), QStringLiteral("电压"), QStringLiteral("电流")};
}

QStringList params_export_headings() {
  return {QStringLiteral("参数"), QStringLiteral("寄存器"), QStringLiteral("原始数据"),
          QStringLiteral("数值"), QStringLiteral("显示值")};
}

qint64 run_export_rows(Journal& journal, const RunSummary& run) {
  const RunKind* kind = run_kind(run.kind);
  return kind ? kind->rows(journal, run) : run_export_rows(run);
}

QString poll_time_text(qint64 t_ms, int utc_offset_s) {
  return QDateTime::fromMSecsSinceEpoch(t_ms, Qt::OffsetFromUTC, utc_offset_s)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString damaged_journal_message(const QString& journal_path, qint64 rows_read) {
  return QStringLiteral("测量日志 %1 已损坏：读出%2行轮询后无法继续读取，未导出。")
      .arg(journal_path)
      .arg(rows_read);
}

double shortest_double(float value) {
  char text[32];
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

#include "run_export/run_export.h"

#include <QTimeZone>
#include <charconv>
#include <cstdlib>

#include "harmonics/acquisition_capture.h"
#include "harmonics/harmonic_table.h"
#include "live/live_block.h"
#include "params/params_capture.h"
#include "platform/export/export_flow.h"
#include "platform/table_stream.h"
#include "platform/xls/xls_writer.h"

namespace pq::journal {

QStringList run_export_headings() {
  QStringList headings;
  for (int col = 1; col <= live::kLogColumns; ++col)
    headings << QString::fromUtf8(live::kLogHeadings[static_cast<std::size_t>(col - 1)]).trimmed();
  headings << QStringLiteral("值26");
  return headings;
}

namespace {

// The newest parameter read kept in `run`.
std::optional<ParamsCaptureDoc> params_read_of(Journal& journal, const RunSummary& run) {
  const std::vector<Capture> captures = journal.captures(run.id);
  for (auto c = captures.rbegin(); c != captures.rend(); ++c)
    if (c->what == kParamsCapture) return parse_params_capture(c->payload);
  return std::nullopt;
}

qint64 params_rows(const ParamsCaptureDoc& doc) {
  return static_cast<qint64>(doc.values.size()) + 1 + (doc.finished ? 0 : 1);
}

// "41 48 00 00": the bytes as the instrument sent them.
QString words_text(const QByteArray& words) {
  return QString::fromLatin1(words.toHex(' ')).toUpper();
}

bool export_params(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                   QString* error, const WriteStop& stop) {
  const std::optional<ParamsCaptureDoc> doc = params_read_of(journal, run);
  if (!doc) {
    *error = QStringLiteral("该记录没有保存参数数据！");
    return false;
  }
  auto table = TableStream::create(path, type, kRunSheetName, error, stop);
  if (!table) return false;
  std::vector<TableCell> cells;
  for (const QString& h : params_export_headings()) cells.push_back(TableCell::text(h));
  bool ok = table->add_row(cells);
  for (const ParamsCaptureValue& v : doc->values) {
    cells.clear();
    cells.push_back(TableCell::text(v.caption.trimmed()));
    cells.push_back(TableCell::number(v.reg));
    if (v.words.isEmpty()) {
      cells.push_back(TableCell::text(kGapText));
      ok = ok && table->add_row(cells);
      continue;
    }
    cells.push_back(TableCell::text(words_text(v.words)));
    if (v.value) {
      const bool is_float = v.wire == QLatin1String("float32");
      cells.push_back(
          TableCell::number(is_float ? shortest_double(static_cast<float>(*v.value)) : *v.value));
    } else {
      cells.push_back({});
    }
    if (v.shown) cells.push_back(TableCell::text(*v.shown));
    ok = ok && table->add_row(cells);
  }
  if (!doc->finished) ok = ok && table->add_row({TableCell::text(kUnfinishedReadText)});
  return table->finish(error);
}

using RowSink = std::function<bool(const std::vector<TableCell>&)>;

// The rows of the harmonic table of one acquisition, cell for cell as the
// harmonics window's export holds them.
bool harmonic_table_rows(const AcquisitionCaptureDoc& doc, const RowSink& add) {
  harmonics::HarmonicWorkbookView view;
  replay_acquisition(doc, view);
  const Workbook& book = view.workbook();
  const int columns = book.used_columns(1);
  std::vector<TableCell> cells;
  bool ok = true;
  for (int row = 1; row <= book.used_rows(1) && ok; ++row) {
    cells.assign(static_cast<std::size_t>(columns), TableCell{});
    for (int col = 1; col <= columns; ++col) {
      TableCell& cell = cells[static_cast<std::size_t>(col - 1)];
      switch (book.kind(1, row, col)) {
        case CellKind::Text:
          cell = TableCell::text(book.raw_text(1, row, col));
          break;
        case CellKind::Number:
          cell = TableCell::number(book.number(1, row, col), book.format(1, row, col));
          break;
        case CellKind::Empty:
          break;
      }
    }
    while (!cells.empty() && std::holds_alternative<std::monostate>(cells.back().value))
      cells.pop_back();
    ok = add(cells);
  }
  return ok;
}

// Every acquisition of a harmonics run, one after another. A damaged one is a
// row saying so; the others are written all the same. False when a row could
// not be written, or with *none when the run keeps no acquisition.
bool harmonics_rows(Journal& journal, const RunSummary& run, const RowSink& add, bool* none) {
  *none = true;
  bool ok = true;
  for (const Capture& c : journal.captures(run.id)) {
    if (c.what != kAcquisitionCapture) continue;
    if (!*none) ok = ok && add({});
    *none = false;
    ok = ok && add({TableCell::text(kAcquisitionTimeText),
                    TableCell::text(poll_time_text(c.t_ms, run.utc_offset_s))});
    const std::optional<AcquisitionCaptureDoc> doc = parse_acquisition_capture(c.payload);
    if (!doc) {
      ok = ok && add({TableCell::text(kDamagedAcquisitionText)});
      continue;
    }
    ok = ok && harmonic_table_rows(*doc, add);
    std::vector<TableCell> cells;
    for (const QString& h : waveform_export_headings()) cells.push_back(TableCell::text(h));
    ok = ok && add(cells);
    // A sample is a count times the instrument's float coefficient: no more
    // precise than a float, written as the shortest number of that float.
    const auto sample = [](double v) {
      return TableCell::number(shortest_double(static_cast<float>(v)));
    };
    for (std::size_t n = 0; n < doc->voltage_samples.size() && ok; ++n)
      ok = add({TableCell::number(static_cast<double>(n + 1)), sample(doc->voltage_samples[n]),
                sample(doc->current_samples[n])});
  }
  return ok && !*none;
}

qint64 harmonics_row_count(Journal& journal, const RunSummary& run) {
  qint64 rows = 0;
  bool none = true;
  harmonics_rows(
      journal, run,
      [&](const std::vector<TableCell>&) {
        ++rows;
        return true;
      },
      &none);
  return rows;
}

bool export_harmonics(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                      QString* error, const WriteStop& stop) {
  const qint64 total = harmonics_row_count(journal, run);
  if (total == 0) {
    *error = QStringLiteral("该记录没有保存谐波数据！");
    return false;
  }
  if (type == FileType::Excel97 && total > kXlsMaxRows) {
    *error = too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(total, INT_MAX)));
    return false;
  }
  auto table = TableStream::create(path, type, kRunSheetName, error, stop);
  if (!table) return false;
  bool none = true;
  harmonics_rows(
      journal, run, [&](const std::vector<TableCell>& cells) { return table->add_row(cells); },
      &none);
  return table->finish(error);
}

}  // namespace

QStringList waveform_export_headings() {
  return {QStringLiteral("序号"), QStringLiteral("电压"), QStringLiteral("电流")};
}

QStringList params_export_headings() {
  return {QStringLiteral("参数"), QStringLiteral("寄存器"), QStringLiteral("原始数据"),
          QStringLiteral("数值"), QStringLiteral("显示值")};
}

qint64 run_export_rows(const RunSummary& run) { return run.polls + run.gaps + 1; }

qint64 run_export_rows(Journal& journal, const RunSummary& run) {
  if (run.kind == kParams) {
    const std::optional<ParamsCaptureDoc> doc = params_read_of(journal, run);
    return doc ? params_rows(*doc) : 0;
  }
  if (run.kind == kHarmonics) return harmonics_row_count(journal, run);
  return run_export_rows(run);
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

bool export_run(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                QString* error, const std::function<void(qint64, qint64)>& progress,
                const WriteStop& stop) {
  if (run.kind == kParams) {
    // A few dozen rows: no ceiling to check, no progress worth showing.
    if (!export_params(journal, run, path, type, error, stop)) return false;
    if (progress) progress(1, 1);
    return true;
  }
  if (run.kind == kHarmonics) {
    // A few thousand rows an acquisition.
    if (!export_harmonics(journal, run, path, type, error, stop)) return false;
    if (progress) progress(1, 1);
    return true;
  }
  const qint64 total = run_export_rows(run);
  if (type == FileType::Excel97 && total > kXlsMaxRows) {
    *error = too_many_rows_for_xls_message(static_cast<int>(std::min<qint64>(total, INT_MAX)));
    return false;
  }
  auto table = TableStream::create(path, type, kRunSheetName, error, stop);
  if (!table) return false;
  std::vector<TableCell> cells;
  for (const QString& h : run_export_headings()) cells.push_back(TableCell::text(h));
  bool ok = table->add_row(cells);
  qint64 done = 1;
  const bool read = journal.read_polls(
      run.id, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
      [&](const PollRow& row) {
        cells.clear();
        cells.push_back(TableCell::text(poll_time_text(row.t_ms, run.utc_offset_s)));
        if (row.gap) {
          cells.push_back(TableCell::text(kGapText));
        } else {
          for (float v : row.values) cells.push_back(TableCell::number(shortest_double(v)));
        }
        ok = table->add_row(cells);
        if (++done % 4096 == 0 && progress) progress(done, total);
        return ok;
      });
  if (ok && !read) {
    // The file stays as it was: a table cut short is not an export of the run.
    *error = damaged_journal_message(journal.path(), done - 1);
    return false;
  }
  if (!table->finish(error)) return false;
  if (progress) progress(total, total);
  return true;
}

}  // namespace pq::journal

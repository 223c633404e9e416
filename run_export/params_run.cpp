// A parameter read as a run: one row per value read.
#include "params/params_capture.h"
#include "platform/table_stream.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"

namespace pq::run_export {

using namespace pq::journal;

namespace {

// The newest parameter read kept in `run`.
std::optional<params::ParamsCaptureDoc> params_read_of(Journal& journal, const RunSummary& run) {
  const std::vector<Capture> captures = journal.captures(run.id);
  for (auto c = captures.rbegin(); c != captures.rend(); ++c)
    if (c->what == params::kParamsCapture) return params::parse_params_capture(c->payload);
  return std::nullopt;
}

qint64 params_rows(const params::ParamsCaptureDoc& doc) {
  return static_cast<qint64>(doc.values.size()) + 1 + (doc.finished ? 0 : 1);
}

// The caption of a value as the kept read names it, shown in the installed
// language when it is the table's (a read kept by another version may differ).
QString shown_caption(const params::ParamsCaptureValue& v) {
  const params::ValueSlot* slot = params::slot_for_register(v.reg);
  return slot && slot->caption == v.caption ? params::shown_caption(*slot) : v.caption;
}

// "41 48 00 00": the bytes as the instrument sent them.
QString words_text(const QByteArray& words) {
  return QString::fromLatin1(words.toHex(' ')).toUpper();
}

bool export_params(Journal& journal, const RunSummary& run, const QString& path, FileType type,
                   QString* error, const WriteStop& stop) {
  const std::optional<params::ParamsCaptureDoc> doc = params_read_of(journal, run);
  if (!doc) {
    *error = QCoreApplication::translate("pq::run_export", "该记录没有保存参数数据！");
    return false;
  }
  auto table = TableStream::create(path, type, run_sheet_name(), error, stop);
  if (!table) return false;
  std::vector<TableCell> cells;
  for (const QString& h : params_export_headings()) cells.push_back(TableCell::text(h));
  bool ok = table->add_row(cells);
  for (const params::ParamsCaptureValue& v : doc->values) {
    cells.clear();
    cells.push_back(TableCell::text(shown_caption(v).trimmed()));
    cells.push_back(TableCell::number(v.reg));
    if (v.words.isEmpty()) {
      cells.push_back(TableCell::text(gap_text()));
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
    if (v.shown) cells.push_back(TableCell::text(params::shown_table_text(*v.shown)));
    ok = ok && table->add_row(cells);
  }
  if (!doc->finished) ok = ok && table->add_row({TableCell::text(unfinished_read_text())});
  return table->finish(error);
}

}  // namespace

RunKind params_run_kind() {
  RunKind kind;
  kind.id = params::kParamsRun;
  // Made at the table's first use, after the language is installed.
  kind.caption = QCoreApplication::translate("pq::run_export", "参数");
  kind.kept = [](const RunSummary& run) { return run.captures; };
  kind.rows = [](Journal& journal, const RunSummary& run) -> qint64 {
    const std::optional<params::ParamsCaptureDoc> doc = params_read_of(journal, run);
    return doc ? params_rows(*doc) : 0;
  };
  // A few dozen rows: no ceiling to check, no progress worth showing.
  kind.write = written_whole(export_params);
  return kind;
}

}  // namespace pq::run_export

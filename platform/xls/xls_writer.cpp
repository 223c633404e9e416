/*
 * Writes a workbook as an .xls file in two passes over its cells. plan() finds each sheet's
 * extent, collects the distinct texts and the number formats in use, and counts what the file
 * cannot hold. write() then emits the globals, which need those tables complete, followed by the
 * sheets. write_xls() runs both through a CompoundFileWriter on a QSaveFile, so the target is
 * replaced only at commit(). The workbook must not change between the passes, because the second
 * looks up what the first recorded.
 */
#include "platform/xls/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/number_format.h"
#include "platform/workbook.h"
#include "platform/xls/biff8_records.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/sheet_names.h"

namespace pq {
namespace {

// Excel 97-2003 refuses a file with more XF records than about 4000.
constexpr int kMaxXfRecords = 4000;
constexpr int kCellChunkBytes = 256 * 1024;
// Both markers are negative and so cannot clash with an XF index; write_sheet() turns any negative
// value into the default cell XF.
constexpr int kUnresolved = -1;
constexpr int kOverflowGeneral = -2;  // past the XF limit: shown as General

// Both passes have to cut a long text identically: write_sheet() looks the result up in
// string_index_, where a text not found would silently give index 0.
QString cell_text(const Workbook& wb, int sheet, int row, int col, bool* truncated) {
  QString t = wb.raw_text(sheet, row, col);
  *truncated = t.size() > biff8::kMaxCellText;
  if (*truncated) {
    int n = biff8::kMaxCellText;
    // The cut leaves 32767 units, or 32766 when it would split a surrogate pair.
    if (t.at(n - 1).isHighSurrogate()) --n;
    t.truncate(n);
  }
  return t;
}

// What one sheet contributes, found before anything is written.
struct SheetPlan {
  int sheet = 0;  // workbook sheet number, 0 for the stand-in of an empty workbook
  int rows = 0;   // rows 1..rows and columns 1..cols hold every cell written
  int cols = 0;
  // Filled by xf_for() on first use; ids that no written number cell uses stay kUnresolved.
  std::vector<int> xf_of_format;  // cell XF by the sheet's format id
};

// Call plan() once, then write() once. The workbook and the stop callback are held by reference
// and must outlive the builder.
class XlsBuilder {
 public:
  XlsBuilder(const Workbook& wb, const WriteStop& stop) : wb_(wb), stop_(stop) {}

  void plan();
  bool write(CompoundFileWriter& out);
  const XlsWriteReport& report() const { return report_; }
  bool stopped() const { return stopped_; }

 private:
  int xf_for(SheetPlan& p, int format_id);
  quint32 string_index(const QString& s);
  void write_globals(CompoundFileWriter& out, std::vector<qint64>* sheet_pos_fields);
  bool write_sheet(CompoundFileWriter& out, const SheetPlan& p, bool active);

  const Workbook& wb_;
  const WriteStop& stop_;
  bool stopped_ = false;
  XlsWriteReport report_;
  std::vector<SheetPlan> plans_;
  // Same order and count as plans_; write() relies on this to match position fields to sheets.
  QStringList names_;
  QStringList strings_;
  QHash<QString, quint32> string_index_;
  // Counts text cells, not distinct texts: three cells with "A" add 3 here and one entry to
  // strings_.
  quint32 string_refs_ = 0;
  QStringList format_codes_;  // FORMAT index kFirstCustomFormat + i
  QHash<QString, int> xf_of_code_;
};

// Looks in the sheet's own cache first, then in the workbook-wide table by Excel code, so sheets
// or patterns that lead to the same code share one XF.
int XlsBuilder::xf_for(SheetPlan& p, int format_id) {
  if (format_id <= 0 || format_id >= static_cast<int>(p.xf_of_format.size()))
    return biff8::kDefaultCellXf;
  // A reference, so every "return xf = ..." below also fills the cache.
  int& xf = p.xf_of_format[format_id];
  if (xf != kUnresolved) return xf;
  const QString code = NumberFormat(wb_.format_pattern(p.sheet, format_id)).excel_code();
  if (code == QLatin1String("General")) return xf = biff8::kDefaultCellXf;
  auto it = xf_of_code_.constFind(code);
  if (it != xf_of_code_.constEnd()) return xf = it.value();
  // The first custom code gets XF 16 and FORMAT 164, the second 17 and 165. write_globals() emits
  // both lists in the order of format_codes_, which keeps these numbers true.
  const int next_xf = biff8::kDefaultCellXf + 1 + static_cast<int>(format_codes_.size());
  // The last index handed out is 3999, which leaves room for 3984 custom codes. Codes already in
  // the table still resolve after that.
  if (next_xf >= kMaxXfRecords) return xf = kOverflowGeneral;
  format_codes_ << code;
  xf_of_code_.insert(code, next_xf);
  return xf = next_xf;
}

// Indexes follow first use and equal the position in strings_, the order in which the shared
// string table is written.
quint32 XlsBuilder::string_index(const QString& s) {
  auto it = string_index_.constFind(s);
  if (it != string_index_.constEnd()) return it.value();
  const auto index = static_cast<quint32>(strings_.size());
  strings_ << s;
  string_index_.insert(s, index);
  return index;
}

void XlsBuilder::plan() {
  names_ = excel_sheet_names(wb_);
  if (wb_.sheet_count() < 1) {
    // This plan has no rows, so write_sheet() never asks the workbook for its sheet 0.
    plans_.push_back(SheetPlan{});  // a workbook file needs at least one sheet
    names_ = QStringList{QStringLiteral("Sheet1")};
    return;
  }
  for (int s = 1; s <= wb_.sheet_count(); ++s) {
    SheetPlan p;
    p.sheet = s;
    p.xf_of_format.assign(std::max(wb_.format_count(s), 1), kUnresolved);
    const int used_rows = wb_.used_rows(s);
    const int used_cols = wb_.used_columns(s);
    const int rows = std::min(used_rows, kXlsMaxRows);
    const int cols = std::min(used_cols, kXlsMaxColumns);
    // Walks the full used area, not the capped one, so that cells beyond the limits are counted as
    // dropped.
    for (int r = 1; r <= used_rows; ++r) {
      for (int c = 1; c <= used_cols; ++c) {
        const CellKind kind = wb_.kind(s, r, c);
        if (kind == CellKind::Empty) continue;
        if (r > rows || c > cols) {
          ++report_.dropped_cells;
          continue;
        }
        // Rows ascend, so plain assignment leaves the last row with a kept cell; columns start
        // over in each row and need the maximum.
        p.rows = r;
        p.cols = std::max(p.cols, c);
        // Formats are resolved for numbers only, so a format on a text or empty cell uses up no
        // XF.
        if (kind == CellKind::Text) {
          bool truncated = false;
          // Called to register the text; write_sheet() looks the index up again.
          string_index(cell_text(wb_, s, r, c, &truncated));
          ++string_refs_;
          if (truncated) ++report_.truncated_texts;
        } else if (xf_for(p, wb_.format_id(s, r, c)) == kOverflowGeneral) {
          ++report_.general_cells;
        }
      }
    }
    plans_.push_back(std::move(p));
  }
}

// Results of append() are not checked here: a failure stays in the writer, and the first patch()
// in write() then returns false.
void XlsBuilder::write_globals(CompoundFileWriter& out, std::vector<qint64>* sheet_pos_fields) {
  out.append(biff8::bof(biff8::BofKind::Globals));
  out.append(biff8::codepage_utf16());
  out.append(biff8::window1());
  // Five fonts: readers number them 0, 1, 2, 3, 5 (index 4 does not exist).
  // untranslated: the font's name, as the workbook names it
  for (int i = 0; i < 5; ++i) out.append(biff8::font(QStringLiteral("宋体"), 200));
  for (int i = 0; i < format_codes_.size(); ++i)
    out.append(biff8::format(biff8::kFirstCustomFormat + i, format_codes_[i]));
  // Cells refer to XF records by position: 0-14 are styles, 15 the default, and 16 + i belongs to
  // format_codes_[i].
  for (int i = 0; i < biff8::kDefaultCellXf; ++i) out.append(biff8::style_xf());
  out.append(biff8::cell_xf(0));
  for (int i = 0; i < format_codes_.size(); ++i)
    out.append(biff8::cell_xf(biff8::kFirstCustomFormat + i));
  out.append(biff8::style_normal());
  for (const QString& name : names_) {
    // Taken before the append, while stream_size() is still the start of the record.
    sheet_pos_fields->push_back(out.stream_size() + biff8::kBoundSheetPosOffset);
    out.append(biff8::boundsheet(0, name));  // position patched once the sheet is written
  }
  out.append(biff8::shared_string_table(strings_, string_refs_));
  out.append(biff8::eof());
}

// False means either a stop or a writer error; stopped_ tells them apart.
bool XlsBuilder::write_sheet(CompoundFileWriter& out, const SheetPlan& p, bool active) {
  out.append(biff8::bof(biff8::BofKind::Worksheet));
  // The last row is p.rows - 1 counted from 0, so one past it is p.rows; the same goes for
  // columns.
  out.append(biff8::dimensions(0, static_cast<quint32>(p.rows), 0, static_cast<quint16>(p.cols)));
  QByteArray chunk;
  chunk.reserve(kCellChunkBytes + 64);
  const int s = p.sheet;
  for (int r = 1; r <= p.rows; ++r) {
    if (stop_ && stop_()) {
      stopped_ = true;
      return false;
    }
    const auto row = static_cast<quint16>(r - 1);
    for (int c = 1; c <= p.cols; ++c) {
      const CellKind kind = wb_.kind(s, r, c);
      if (kind == CellKind::Empty) continue;
      const auto col = static_cast<quint16>(c - 1);
      if (kind == CellKind::Text) {
        bool truncated = false;
        const quint32 index = string_index_.value(cell_text(wb_, s, r, c, &truncated));
        biff8::append_label_sst(chunk, row, col, biff8::kDefaultCellXf, index);
      } else {
        const int id = wb_.format_id(s, r, c);
        const int resolved = id > 0 && id < static_cast<int>(p.xf_of_format.size())
                                 ? p.xf_of_format[id]
                                 : biff8::kDefaultCellXf;
        // A number past the XF limit keeps its value and loses only its format.
        const auto xf = static_cast<quint16>(resolved < 0 ? biff8::kDefaultCellXf : resolved);
        const double v = wb_.number(s, r, c);
        if (std::isfinite(v))
          biff8::append_number(chunk, row, col, xf, v);
        else
          biff8::append_num_error(chunk, row, col, xf);
      }
    }
    // Checked after whole rows, so a chunk can exceed 256 KiB by part of a row: at most 256
    // numbers of 18 bytes, 4608 bytes.
    if (chunk.size() >= kCellChunkBytes) {
      if (!out.append(chunk)) return false;
      chunk.clear();
    }
  }
  // A failure here also makes the final append() return false.
  out.append(chunk);
  out.append(biff8::window2(active));
  return out.append(biff8::eof());
}

bool XlsBuilder::write(CompoundFileWriter& out) {
  std::vector<qint64> pos_fields;
  write_globals(out, &pos_fields);
  for (size_t i = 0; i < plans_.size(); ++i) {
    // The stream now ends where this sheet's BOF will start, so its size replaces the 0 in the
    // sheet's globals entry.
    QByteArray pos(4, '\0');
    qToLittleEndian(static_cast<quint32>(out.stream_size()), pos.data());
    if (!out.patch(pos_fields[i], pos)) return false;
    if (!write_sheet(out, plans_[i], i == 0)) return false;
  }
  return out.error().isEmpty();
}

// Empty when nothing was lost, so after a successful write a non-empty *error is a note, not a
// failure.
QString note_for(const XlsWriteReport& r) {
  QStringList parts;
  if (r.dropped_cells > 0)
    parts << QCoreApplication::translate("pq::platform",
                                         "%1 个单元格超出 Excel 97-2003 的 %2 行 × %3 列，未写入")
                 .arg(r.dropped_cells)
                 .arg(kXlsMaxRows)
                 .arg(kXlsMaxColumns);
  if (r.truncated_texts > 0)
    parts << QCoreApplication::translate("pq::platform", "%1 个单元格的文字超过 %2 个字符，已截断")
                 .arg(r.truncated_texts)
                 .arg(biff8::kMaxCellText);
  if (r.general_cells > 0)
    parts << QCoreApplication::translate("pq::platform",
                                         "%1 个数字的格式超出 Excel 的格式数量，按常规格式写入")
                 .arg(r.general_cells);
  return parts.join(QCoreApplication::translate("pq::platform", "；"));
}

}  // namespace

// Goes by filled rows, so a large explicit row count alone does not matter. The result is the last
// filled row itself, such as 70000, not the excess.
int xls_row_overflow(const Workbook& wb) {
  int last = 0;
  for (int sheet = 1; sheet <= wb.sheet_count(); ++sheet)
    last = std::max(last, wb.filled_rows(sheet));
  return last > kXlsMaxRows ? last : 0;
}

bool write_xls(const Workbook& wb, const QString& path, QString* error, XlsWriteReport* report,
               const WriteStop& stop) {
  auto fail = [&](const QString& why) {
    if (error)
      *error = QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                   .arg(QDir::toNativeSeparators(path), why);
    return false;
  };
  if (report) *report = XlsWriteReport{};
  if (error) error->clear();
  if (path.isEmpty()) return fail(QCoreApplication::translate("pq::platform", "没有文件名"));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());

  XlsBuilder builder(wb, stop);
  builder.plan();
  CompoundFileWriter cfb(&file);
  // finish() runs only after a complete write(), so a stopped export never gets its tables or
  // header.
  if (!builder.write(cfb) || !cfb.finish(QStringLiteral("Workbook"))) {
    file.cancelWriting();
    // A stop leaves cfb.error() empty, so it needs a message of its own.
    if (builder.stopped()) {
      if (error) *error = write_stopped_message(path);
      return false;
    }
    return fail(cfb.error());
  }
  if (!file.commit()) return fail(file.errorString());

  // Filled in only after the commit; on failure the caller's report stays reset.
  if (report) *report = builder.report();
  if (error) *error = note_for(builder.report());
  return true;
}

}  // namespace pq

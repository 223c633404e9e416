/*
 * Reads and writes .vts workbooks as byte arrays, with thin file wrappers on top. Saving builds
 * the payload section by section through Writer, puts a 32-byte header with two checksums in front
 * and hands the bytes to QSaveFile. Loading tests magic, header checksum, version, payload length
 * and payload checksum in that order before Reader takes the sections apart. Cells go into a fresh
 * Workbook that replaces the caller's only after the last section was read. Reader's failure state
 * is sticky, so parsing code can make several reads and test once.
 */
#include "platform/vts_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/crc32.h"

namespace pq {

namespace {

// Eight bytes without a terminating zero, so each use passes the length 8 with it.
constexpr char kMagic[8] = {'P', 'Q', 'D', 'E', 'S', 'K', 'W', 'B'};
constexpr quint32 kVersion = 1;
constexpr int kHeaderSize = 32;
// Larger files are not ours: a full record list is about 100 MB. The writer
// refuses what the reader would.
constexpr qint64 kMaxFileSize = qint64(1) << 31;

constexpr quint8 kNewColumn = 0x4;
constexpr quint8 kHasFormat = 0x8;

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

// Appends little-endian values to a byte array.
class Writer {
 public:
  explicit Writer(QByteArray* out) : out_(out) {}

  // T sets the width in the file, which is why callers cast to the layout's exact type: a bare
  // qsizetype would take 8 bytes on a 64-bit build where the reader expects a u32.
  template <typename T>
  void put(T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out_->append(bytes, sizeof(T));
  }
  void put_double(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(bits);
  }
  // Seven bits a byte, lowest first, the top bit set while more follow. 300 gives 44 with the top
  // bit set, 0xAC, and then 0x02. The largest u32 needs five bytes, the size of the buffer.
  void put_varint(quint32 value) {
    char bytes[5];
    int n = 0;
    do {
      quint8 b = value & 0x7f;
      value >>= 7;
      if (value) b |= 0x80;
      bytes[n++] = static_cast<char>(b);
    } while (value);
    out_->append(bytes, n);
  }
  void put_string(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    put(static_cast<quint32>(utf8.size()));
    out_->append(utf8);
  }
  void put_tag(const char (&tag)[5]) { out_->append(tag, 4); }
  void reserve_more(qsizetype bytes) { out_->reserve(out_->size() + bytes); }

  // A section's length is known only at its end: reserve it, patch it later.
  qsizetype begin_section(const char (&tag)[5]) {
    put_tag(tag);
    // An offset and not a pointer, since later appends may move the array's memory.
    const qsizetype at = out_->size();
    put(quint64{0});
    return at;
  }
  // Takes the value begin_section returned. The 8 is the length field, which does not count
  // itself. For BOOK the tag fills bytes 0-3, so `at` is 4; with its 4-byte content the array ends
  // at 16, and 16 - 4 - 8 = 4 is stored.
  void end_section(qsizetype at) {
    qToLittleEndian(static_cast<quint64>(out_->size() - at - 8), out_->data() + at);
  }

 private:
  QByteArray* out_;
};

// Reads little-endian values, failing (and staying failed) past the end.
class Reader {
 public:
  // `base`: where `data` starts in the file, for the offset in messages.
  Reader(const char* data, qsizetype size, qint64 base = 0)
      : begin_(data), p_(data), end_(data + size), base_(base) {}

  bool ok() const { return ok_; }
  qsizetype remaining() const { return end_ - p_; }
  // File offset of the next byte to read (after a failed read: where it began).
  qint64 offset() const { return base_ + (p_ - begin_); }

  // take() has already moved p_ past the value, so it is read from just behind. After a failure
  // this returns zero, which means nothing until ok() was checked.
  template <typename T>
  T get() {
    if (!take(sizeof(T))) return T{};
    const T v = qFromLittleEndian<T>(p_ - sizeof(T));
    return v;
  }
  double get_double() {
    const quint64 bits = get<quint64>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  quint32 get_varint() {
    quint32 value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (!take(1)) return 0;
      const quint8 b = static_cast<quint8>(p_[-1]);
      // The fifth byte starts at bit 28, so only its low 4 bits fit. The mask also refuses a
      // continuation bit here, which limits a varint to five bytes.
      if (shift == 28 && (b & 0xf0)) break;  // more than 32 bits
      value |= quint32(b & 0x7f) << shift;
      if (!(b & 0x80)) return value;
    }
    ok_ = false;
    return 0;
  }
  QString get_string() {
    const quint32 n = get<quint32>();
    if (!take(n)) return QString();
    return QString::fromUtf8(p_ - n, n);
  }
  QByteArray get_bytes(qsizetype n) {
    if (!take(n)) return QByteArray();
    return QByteArray(p_ - n, n);
  }
  // p_ moves only here. The count is compared with what is left before the move, so a huge length
  // from a corrupt string fails without forming a pointer past the end.
  bool take(quint64 n) {
    if (!ok_ || n > static_cast<quint64>(end_ - p_)) {
      ok_ = false;
      return false;
    }
    p_ += n;
    return true;
  }
  void fail() { ok_ = false; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  qint64 base_;
  bool ok_ = true;
};

void write_sheet(const Workbook& wb, int sheet, Writer& w) {
  w.put_string(wb.sheet_name(sheet));
  // -1 keeps "no explicit count" apart from an explicit 0; row_count alone would give the last
  // filled row in its place.
  w.put(static_cast<qint32>(wb.has_row_count(sheet) ? wb.row_count(sheet) : -1));
  const int formats = wb.format_count(sheet);
  w.put(static_cast<quint32>(formats));
  // Id 0 is general in each sheet and is not written, though the count includes it: a count of 3
  // is followed by 2 patterns.
  for (int id = 1; id < formats; ++id) w.put_string(wb.format_pattern(sheet, id));

  quint64 cells = 0;
  wb.visit_cells(sheet, [&](int, int, CellKind, int, double) { ++cells; });
  w.reserve_more(static_cast<qsizetype>(cells) * 12);  // a formatted number takes 11 or 12 bytes
  w.put(cells);
  // Columns start at 1, so 0 makes the first cell carry its column number.
  int column = 0;
  int last_row = 0;
  wb.visit_cells(sheet, [&](int row, int col, CellKind kind, int format_id, double value) {
    quint8 flags = static_cast<quint8>(kind);
    if (col != column) flags |= kNewColumn;
    if (format_id) flags |= kHasFormat;
    w.put(flags);
    if (col != column) {
      w.put(static_cast<quint16>(col));
      column = col;
      last_row = 0;
    }
    // Rows 1, 2 and 5 of a column give gaps 0, 0 and 2. This relies on visit_cells going down a
    // column in ascending order; a row out of order would wrap to a huge gap.
    w.put_varint(static_cast<quint32>(row - last_row - 1));
    last_row = row;
    if (format_id) w.put_varint(static_cast<quint32>(format_id));
    if (kind == CellKind::Number) w.put_double(value);
    if (kind == CellKind::Text) w.put_string(wb.raw_text(sheet, row, col));
  });
}

// What is wrong in a file's content, and where.
struct Problem {
  qint64 at = 0;
  QString what;
};

// Reads one sheet section into sheet number `sheet` of wb; on corrupt content
// returns what is wrong and where (the reader's offset when it was found).
std::optional<Problem> read_sheet(Reader& r, Workbook& wb, int sheet) {
  // Once a read ran past the end, the values being tested are just zeros, so the message then says
  // the data is incomplete, whatever text was passed.
  auto problem = [&](qint64 at, const char* what) {
    return Problem{at, r.ok() ? QCoreApplication::translate("pq::platform", what)
                              : QCoreApplication::translate("pq::platform", "数据不完整")};
  };
  wb.set_sheet_name(sheet, r.get_string());
  qint64 at = r.offset();
  const qint32 rows = r.get<qint32>();
  if (!r.ok() || rows < -1 || rows > Workbook::kMaxRows)
    return problem(at, QT_TRANSLATE_NOOP("pq::platform", "行数超出范围"));
  wb.set_row_count(sheet, rows);

  at = r.offset();
  const quint32 formats = r.get<quint32>();
  if (!r.ok() || formats < 1 || formats > Workbook::kMaxFormats)
    return problem(at, QT_TRANSLATE_NOOP("pq::platform", "格式数超出范围"));
  // The numberings can differ, as intern_format gives equal patterns one id and general ones 0. If
  // file ids 1 and 2 have the same pattern, both map to our 1.
  std::vector<int> format_ids{0};  // file id -> our id
  for (quint32 id = 1; id < formats && r.ok(); ++id) {
    at = r.offset();
    const int ours = wb.intern_format(sheet, r.get_string());
    if (ours < 0) return problem(at, QT_TRANSLATE_NOOP("pq::platform", "格式有误"));
    format_ids.push_back(ours);
  }

  // Zero after a failed read above, so the loop is skipped and the check at the end reports the
  // problem.
  const quint64 cells = r.get<quint64>();
  int column = 0;
  qint64 row = 0;
  for (quint64 i = 0; i < cells && r.ok(); ++i) {
    at = r.offset();
    const quint8 flags = r.get<quint8>();
    // Kind 3 marks packed text inside Workbook; visit_cells reports such cells as Text, so it does
    // not occur in a written file.
    if (flags & ~(0x3 | kNewColumn | kHasFormat) || (flags & 0x3) == 3)
      return problem(at, QT_TRANSLATE_NOOP("pq::platform", "单元格标志有误"));
    if (flags & kNewColumn) {
      column = r.get<quint16>();
      row = 0;
    }
    // Undoes the gap of write_sheet: from row 2 a gap of 2 leads to row 5. A gap can be near 2^32,
    // hence the 64-bit row, cut to INT32_MAX before the cast so that it cannot wrap round to a
    // valid one.
    row += qint64(r.get_varint()) + 1;
    if (!r.ok() ||
        !Workbook::is_valid_cell(static_cast<int>(std::min<qint64>(row, INT32_MAX)), column))
      return problem(at, QT_TRANSLATE_NOOP("pq::platform", "单元格位置超出范围"));
    const int cell_row = static_cast<int>(row);
    if (flags & kHasFormat) {
      const quint32 id = r.get_varint();
      if (!r.ok() || id >= format_ids.size())
        return problem(at, QT_TRANSLATE_NOOP("pq::platform", "格式编号超出格式表"));
      // Format and value may be set in either order, since each setter keeps the other's part of
      // the cell. For an empty cell this call is all there is to store.
      wb.set_format_id(sheet, cell_row, column, format_ids[id]);
    }
    switch (static_cast<CellKind>(flags & 0x3)) {
      case CellKind::Number:
        wb.set_number(sheet, cell_row, column, r.get_double());
        break;
      case CellKind::Text:
        wb.set_text(sheet, cell_row, column, r.get_string());
        break;
      case CellKind::Empty:
        break;
    }
  }
  if (!r.ok()) return problem(r.offset(), "");
  return std::nullopt;
}

// The workbook of a payload that passed its checksum, or what is wrong in it.
std::optional<Problem> read_payload(const char* payload, qsizetype size, Workbook* loaded) {
  Reader r(payload, size, kHeaderSize);
  quint32 sheets = 0;
  quint32 sheets_read = 0;
  while (r.remaining() > 0) {
    const qint64 at = r.offset();
    const QByteArray tag = r.get_bytes(4);
    const quint64 length = r.get<quint64>();
    if (!r.ok()) return Problem{at, QCoreApplication::translate("pq::platform", "段头不完整")};
    if (length > static_cast<quint64>(r.remaining()))
      return Problem{at, QCoreApplication::translate("pq::platform", "段长度超出文件")};
    // r has just passed the 12-byte section header. For the first section this is 12, which is
    // byte 44 of the file.
    const qsizetype start = size - r.remaining();
    Reader section(payload + start, static_cast<qsizetype>(length), kHeaderSize + start);
    // r steps over the content while `section` reads it. A tag with no branch below is skipped
    // that way, and reads in one section cannot run into the next.
    r.take(length);
    if (tag == "BOOK") {
      sheets = section.get<quint32>();
      if (!section.ok() || sheets < 1 || sheets_read > 0)
        return Problem{at, QCoreApplication::translate("pq::platform", "工作簿段有误")};
      // Further sheets are added as their sections turn up, so a wrong count in BOOK allocates
      // nothing.
      loaded->set_sheet_count(1);
    } else if (tag == "SHET") {
      // Also catches a sheet that comes before BOOK, as `sheets` is still 0 then.
      if (sheets_read >= sheets)
        return Problem{at, QCoreApplication::translate("pq::platform", "工作表多于工作簿段所记")};
      ++sheets_read;
      if (sheets_read > 1) loaded->add_sheet(QString());
      if (auto problem = read_sheet(section, *loaded, static_cast<int>(sheets_read)))
        return problem;
    }
  }
  if (sheets == 0)
    return Problem{r.offset(), QCoreApplication::translate("pq::platform", "没有工作簿段")};
  if (sheets_read != sheets)
    return Problem{r.offset(),
                   QCoreApplication::translate("pq::platform", "工作表少于工作簿段所记")};
  return std::nullopt;
}

}  // namespace

bool load_vts(const QString& path, Workbook* out, QString* error) {
  QFile file(path);
  if (!file.exists()) {
    set_error(error, QCoreApplication::translate("pq::platform", "文件不存在：%1").arg(path));
    return false;
  }
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法打开文件 %1：%2")
                         .arg(path, file.errorString()));
    return false;
  }
  const qint64 size = file.size();
  // Tested before readAll, so an oversized file is not pulled into memory.
  if (size > kMaxFileSize) {
    const QByteArray start = file.read(8);
    set_error(
        error,
        start == QByteArray(kMagic, 8)
            ? QCoreApplication::translate("pq::platform", "工作簿文件 %1 已损坏（长度不符）")
                  .arg(path)
            : QCoreApplication::translate("pq::platform", "%1 不是本程序的工作簿文件").arg(path));
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() != size) {
    set_error(error,
              QCoreApplication::translate("pq::platform", "工作簿文件 %1 已损坏（读取不完整：%2）")
                  .arg(path, file.errorString()));
    return false;
  }
  return read_vts(bytes, path, out, error);
}

bool read_vts(const QByteArray& bytes, const QString& name, Workbook* out, QString* error) {
  const QString corrupt = QCoreApplication::translate("pq::platform", "工作簿文件 %1 已损坏（%2）");
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 8) != 0) {
    set_error(error,
              QCoreApplication::translate("pq::platform", "%1 不是本程序的工作簿文件").arg(name));
    return false;
  }
  const char* header = bytes.constData();
  // The checksum covers the version too, so a damaged version number is reported as a broken
  // header, not as an unknown version. The size test comes first because the stored checksum ends
  // at byte 32.
  if (bytes.size() < kHeaderSize || crc32(header, 28) != qFromLittleEndian<quint32>(header + 28)) {
    set_error(error,
              corrupt.arg(name, QCoreApplication::translate("pq::platform", "文件头不完整")));
    return false;
  }
  const quint32 version = qFromLittleEndian<quint32>(header + 8);
  if (version != kVersion) {
    set_error(error,
              QCoreApplication::translate("pq::platform", "工作簿文件 %1 的格式版本 %2 无法读取")
                  .arg(name)
                  .arg(version));
    return false;
  }
  // At least 32 bytes are there by now, so the subtraction below cannot go negative. A truncated
  // file and one with extra bytes at the end both fail.
  const quint64 payload_size = qFromLittleEndian<quint64>(header + 16);
  if (bytes.size() > kMaxFileSize ||
      payload_size != static_cast<quint64>(bytes.size() - kHeaderSize)) {
    set_error(error, corrupt.arg(name, QCoreApplication::translate("pq::platform", "长度不符")));
    return false;
  }
  const char* payload = header + kHeaderSize;
  const qsizetype size = bytes.size() - kHeaderSize;
  if (crc32(payload, size) != qFromLittleEndian<quint32>(header + 24)) {
    set_error(error, corrupt.arg(name, QCoreApplication::translate("pq::platform", "校验和不符")));
    return false;
  }
  Workbook loaded;
  if (const auto problem = read_payload(payload, size, &loaded)) {
    set_error(error, corrupt.arg(name, QCoreApplication::translate("pq::platform", "第%1字节处%2")
                                           .arg(problem->at)
                                           .arg(problem->what)));
    return false;
  }
  *out = std::move(loaded);
  return true;
}

QByteArray vts_bytes(const Workbook& workbook) {
  QByteArray payload;
  Writer w(&payload);
  qsizetype at = w.begin_section("BOOK");
  w.put(static_cast<quint32>(workbook.sheet_count()));
  w.end_section(at);
  for (int sheet = 1; sheet <= workbook.sheet_count(); ++sheet) {
    at = w.begin_section("SHET");
    write_sheet(workbook, sheet, w);
    w.end_section(at);
  }
  QByteArray file;
  file.reserve(kHeaderSize + payload.size());
  Writer h(&file);
  file.append(kMagic, 8);
  h.put(kVersion);
  h.put(quint32{0});
  h.put(static_cast<quint64>(payload.size()));
  h.put(crc32(payload.constData(), payload.size()));
  // Covers the 28 bytes so far, 8 + 4 + 4 + 8 + 4, payload checksum included, so it has to be the
  // last header field.
  h.put(crc32(file.constData(), file.size()));
  file.append(payload);
  return file;
}

bool save_vts(const Workbook& workbook, const QString& path, QString* error) {
  const QByteArray bytes = vts_bytes(workbook);
  if (bytes.size() > kMaxFileSize) {  // would not load again
    set_error(error,
              QCoreApplication::translate("pq::platform", "无法写入文件 %1：工作簿过大").arg(path));
    return false;
  }
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target in commit(). If a step fails, the
  // ones after it are skipped and the temporary file is dropped.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    set_error(error, QCoreApplication::translate("pq::platform", "无法写入文件 %1：%2")
                         .arg(path, file.errorString()));
    return false;
  }
  return true;
}

}  // namespace pq

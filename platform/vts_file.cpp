#include "platform/vts_file.h"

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
    const qsizetype at = out_->size();
    put(quint64{0});
    return at;
  }
  void end_section(qsizetype at) {
    qToLittleEndian(static_cast<quint64>(out_->size() - at - 8), out_->data() + at);
  }

 private:
  QByteArray* out_;
};

// Reads little-endian values, failing (and staying failed) past the end.
class Reader {
 public:
  Reader(const char* data, qsizetype size) : p_(data), end_(data + size) {}

  bool ok() const { return ok_; }
  qsizetype remaining() const { return end_ - p_; }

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
  const char* p_;
  const char* end_;
  bool ok_ = true;
};

void write_sheet(const Workbook& wb, int sheet, Writer& w) {
  w.put_string(wb.sheet_name(sheet));
  w.put(static_cast<qint32>(wb.has_row_count(sheet) ? wb.row_count(sheet) : -1));
  const int formats = wb.format_count(sheet);
  w.put(static_cast<quint32>(formats));
  for (int id = 1; id < formats; ++id) w.put_string(wb.format_pattern(sheet, id));

  quint64 cells = 0;
  wb.visit_cells(sheet, [&](int, int, CellKind, int, double) { ++cells; });
  w.reserve_more(static_cast<qsizetype>(cells) * 12);  // a formatted number takes 11 or 12 bytes
  w.put(cells);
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
    w.put_varint(static_cast<quint32>(row - last_row - 1));
    last_row = row;
    if (format_id) w.put_varint(static_cast<quint32>(format_id));
    if (kind == CellKind::Number) w.put_double(value);
    if (kind == CellKind::Text) w.put_string(wb.raw_text(sheet, row, col));
  });
}

// Reads one sheet section into sheet number `sheet` of wb; false when corrupt.
bool read_sheet(Reader& r, Workbook& wb, int sheet) {
  wb.set_sheet_name(sheet, r.get_string());
  const qint32 rows = r.get<qint32>();
  if (rows < -1 || rows > Workbook::kMaxRows) return false;
  wb.set_row_count(sheet, rows);

  const quint32 formats = r.get<quint32>();
  if (!r.ok() || formats < 1 || formats > Workbook::kMaxFormats) return false;
  std::vector<int> format_ids{0};  // file id -> our id
  for (quint32 id = 1; id < formats && r.ok(); ++id) {
    const int ours = wb.intern_format(sheet, r.get_string());
    if (ours < 0) return false;
    format_ids.push_back(ours);
  }

  const quint64 cells = r.get<quint64>();
  int column = 0;
  qint64 row = 0;
  for (quint64 i = 0; i < cells && r.ok(); ++i) {
    const quint8 flags = r.get<quint8>();
    if (flags & ~(0x3 | kNewColumn | kHasFormat) || (flags & 0x3) == 3) return false;
    if (flags & kNewColumn) {
      column = r.get<quint16>();
      row = 0;
    }
    row += qint64(r.get_varint()) + 1;
    if (!r.ok() ||
        !Workbook::is_valid_cell(static_cast<int>(std::min<qint64>(row, INT32_MAX)), column))
      return false;
    const int cell_row = static_cast<int>(row);
    if (flags & kHasFormat) {
      const quint32 id = r.get_varint();
      if (id >= format_ids.size()) return false;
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
  return r.ok();
}

}  // namespace

bool load_vts(const QString& path, Workbook* out, QString* error) {
  QFile file(path);
  if (!file.exists()) {
    set_error(error, QStringLiteral("文件不存在：%1").arg(path));
    return false;
  }
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    set_error(error, QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    return false;
  }
  const QString corrupt = QStringLiteral("工作簿文件 %1 已损坏（%2）");
  const qint64 size = file.size();
  const QByteArray header = file.read(kHeaderSize);
  if (header.size() < 8 || std::memcmp(header.constData(), kMagic, 8) != 0) {
    set_error(error, QStringLiteral("%1 不是本程序的工作簿文件").arg(path));
    return false;
  }
  if (header.size() < kHeaderSize ||
      crc32(header.constData(), 28) != qFromLittleEndian<quint32>(header.constData() + 28)) {
    set_error(error, corrupt.arg(path, QStringLiteral("文件头不完整")));
    return false;
  }
  const quint32 version = qFromLittleEndian<quint32>(header.constData() + 8);
  if (version != kVersion) {
    set_error(error, QStringLiteral("工作簿文件 %1 的格式版本 %2 无法读取").arg(path).arg(version));
    return false;
  }
  const quint64 payload_size = qFromLittleEndian<quint64>(header.constData() + 16);
  if (size > kMaxFileSize || payload_size != static_cast<quint64>(size - kHeaderSize)) {
    set_error(error, corrupt.arg(path, QStringLiteral("长度不符")));
    return false;
  }
  const QByteArray payload = file.read(static_cast<qint64>(payload_size));
  if (payload.size() != static_cast<qsizetype>(payload_size)) {
    set_error(error, corrupt.arg(path, QStringLiteral("读取不完整：%1").arg(file.errorString())));
    return false;
  }
  if (crc32(payload.constData(), payload.size()) !=
      qFromLittleEndian<quint32>(header.constData() + 24)) {
    set_error(error, corrupt.arg(path, QStringLiteral("校验和不符")));
    return false;
  }

  Workbook loaded;
  Reader r(payload.constData(), payload.size());
  quint32 sheets = 0;
  quint32 sheets_read = 0;
  while (r.ok() && r.remaining() > 0) {
    const QByteArray tag = r.get_bytes(4);
    const quint64 length = r.get<quint64>();
    if (!r.ok() || length > static_cast<quint64>(r.remaining())) break;
    const qsizetype start = payload.size() - r.remaining();
    Reader section(payload.constData() + start, static_cast<qsizetype>(length));
    r.take(length);
    if (tag == "BOOK") {
      sheets = section.get<quint32>();
      if (!section.ok() || sheets < 1 || sheets_read > 0)
        r.fail();
      else
        loaded.set_sheet_count(1);
    } else if (tag == "SHET") {
      if (sheets_read >= sheets) r.fail();
      ++sheets_read;
      if (sheets_read > 1) loaded.add_sheet(QString());
      if (r.ok() && !read_sheet(section, loaded, static_cast<int>(sheets_read))) r.fail();
    }
  }
  if (!r.ok() || sheets == 0 || sheets_read != sheets) {
    set_error(error, corrupt.arg(path, QStringLiteral("内容不完整")));
    return false;
  }
  *out = std::move(loaded);
  return true;
}

bool save_vts(const Workbook& workbook, const QString& path, QString* error) {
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

  if (payload.size() + kHeaderSize > kMaxFileSize) {  // would not load again
    set_error(error, QStringLiteral("无法写入文件 %1：工作簿过大").arg(path));
    return false;
  }
  QByteArray header;
  Writer h(&header);
  header.append(kMagic, 8);
  h.put(kVersion);
  h.put(quint32{0});
  h.put(static_cast<quint64>(payload.size()));
  h.put(crc32(payload.constData(), payload.size()));
  h.put(crc32(header.constData(), header.size()));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() ||
      file.write(payload) != payload.size() || !file.commit()) {
    set_error(error, QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

}  // namespace pq

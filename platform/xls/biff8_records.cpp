#include "platform/xls/biff8_records.h"

#include <QtEndian>
#include <cstring>
#include <vector>

namespace pq::biff8 {
namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint8 kErrorNum = 0x24;

// Little-endian body assembly.
class Body {
 public:
  Body& u8(quint8 v) {
    b_.append(static_cast<char>(v));
    return *this;
  }
  Body& u16(quint16 v) {
    char t[2];
    qToLittleEndian(v, t);
    b_.append(t, 2);
    return *this;
  }
  Body& u32(quint32 v) {
    char t[4];
    qToLittleEndian(v, t);
    b_.append(t, 4);
    return *this;
  }
  // Characters of `s`, one byte each when `wide` is false, else UTF-16LE.
  Body& chars(const QString& s, bool wide) {
    for (QChar c : s) {
      if (wide)
        u16(c.unicode());
      else
        u8(static_cast<quint8>(c.unicode()));
    }
    return *this;
  }
  QByteArray record(quint16 id) const {
    Q_ASSERT(b_.size() <= kMaxRecordBody);
    QByteArray r;
    r.reserve(4 + b_.size());
    char t[4];
    qToLittleEndian(id, t);
    qToLittleEndian(static_cast<quint16>(b_.size()), t + 2);
    r.append(t, 4);
    r.append(b_);
    return r;
  }
  int size() const { return static_cast<int>(b_.size()); }

 private:
  QByteArray b_;
};

}  // namespace

bool fits_latin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

QByteArray bof(BofKind kind) {
  return Body()
      .u16(0x0600)  // BIFF8
      .u16(static_cast<quint16>(kind))
      .u16(0x0DBB)  // build
      .u16(0x07CC)  // build year
      .u32(0)       // file history
      .u32(0x0006)  // lowest BIFF version that reads the file
      .record(kBof);
}

QByteArray eof() { return Body().record(kEof); }

QByteArray codepage_utf16() { return Body().u16(1200).record(kCodepage); }

QByteArray window1() {
  return Body()
      .u16(0)       // x
      .u16(0)       // y
      .u16(0x3A5C)  // width
      .u16(0x23BE)  // height
      .u16(0x0038)  // horizontal/vertical scroll bars and sheet tabs shown
      .u16(0)       // active sheet
      .u16(0)       // first tab shown
      .u16(1)       // selected tabs
      .u16(0x0258)  // tab bar width ratio
      .record(kWindow1);
}

QByteArray font(const QString& name, int height_twips) {
  const QString n = name.left(255);
  const bool wide = !fits_latin1(n);
  return Body()
      .u16(static_cast<quint16>(height_twips))
      .u16(0)              // no italic, strike-out
      .u16(0x7FFF)         // window text colour
      .u16(400)            // normal weight
      .u16(0)              // no super/subscript
      .u8(0)               // no underline
      .u8(0)               // family
      .u8(wide ? 134 : 0)  // GB2312 for a Chinese font name, else ANSI
      .u8(0)
      .u8(static_cast<quint8>(n.size()))
      .u8(wide ? 1 : 0)
      .chars(n, wide)
      .record(kFont);
}

QByteArray format(int index, const QString& code) {
  const bool wide = !fits_latin1(code);
  return Body()
      .u16(static_cast<quint16>(index))
      .u16(static_cast<quint16>(code.size()))
      .u8(wide ? 1 : 0)
      .chars(code, wide)
      .record(kFormat);
}

namespace {
QByteArray xf(quint16 format_index, quint16 type_protection, quint8 used_attributes) {
  return Body()
      .u16(0)  // font 0
      .u16(format_index)
      .u16(type_protection)
      .u8(0x20)  // bottom-aligned, general horizontal alignment
      .u8(0)     // no rotation
      .u8(0)     // no indent
      .u8(used_attributes)
      .u32(0)       // no borders
      .u32(0)       // no border colours, no diagonal
      .u16(0x20C0)  // default pattern colours (64, 65), no fill
      .record(kXf);
}
}  // namespace

// A style XF: locked, "style" bit set, no parent.
QByteArray style_xf() { return xf(0, 0xFFF5, 0xF4); }

// A cell XF whose parent is the Normal style XF 0; it states its own number format.
QByteArray cell_xf(int format_index) {
  return xf(static_cast<quint16>(format_index), 0x0001, format_index == 0 ? 0x00 : 0x04);
}

QByteArray style_normal() {
  return Body().u16(0x8000).u8(0).u8(0xFF).record(kStyle);  // built-in "Normal" on XF 0
}

QByteArray boundsheet(quint32 bof_position, const QString& name) {
  const QString n = name.left(31);
  const bool wide = !fits_latin1(n);
  return Body()
      .u32(bof_position)
      .u8(0)  // visible
      .u8(0)  // worksheet
      .u8(static_cast<quint8>(n.size()))
      .u8(wide ? 1 : 0)
      .chars(n, wide)
      .record(kBoundSheet);
}

QByteArray dimensions(quint32 first_row, quint32 last_row_plus_1, quint16 first_col,
                      quint16 last_col_plus_1) {
  return Body()
      .u32(first_row)
      .u32(last_row_plus_1)
      .u16(first_col)
      .u16(last_col_plus_1)
      .u16(0)
      .record(kDimensions);
}

QByteArray window2(bool active_sheet) {
  // Grid lines, headers, zero values, automatic grid colour, outline symbols;
  // the active sheet is also selected and shown.
  const quint16 flags = active_sheet ? 0x06B6 : 0x00B6;
  return Body().u16(flags).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0).record(kWindow2);
}

void append_number(QByteArray& out, quint16 row, quint16 col, quint16 xf, double value) {
  char r[18];
  qToLittleEndian(kNumber, r);
  qToLittleEndian(quint16{14}, r + 2);
  qToLittleEndian(row, r + 4);
  qToLittleEndian(col, r + 6);
  qToLittleEndian(xf, r + 8);
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  qToLittleEndian(bits, r + 10);
  out.append(r, sizeof r);
}

void append_label_sst(QByteArray& out, quint16 row, quint16 col, quint16 xf, quint32 sst_index) {
  char r[14];
  qToLittleEndian(kLabelSst, r);
  qToLittleEndian(quint16{10}, r + 2);
  qToLittleEndian(row, r + 4);
  qToLittleEndian(col, r + 6);
  qToLittleEndian(xf, r + 8);
  qToLittleEndian(sst_index, r + 10);
  out.append(r, sizeof r);
}

void append_num_error(QByteArray& out, quint16 row, quint16 col, quint16 xf) {
  char r[12];
  qToLittleEndian(kBoolErr, r);
  qToLittleEndian(quint16{8}, r + 2);
  qToLittleEndian(row, r + 4);
  qToLittleEndian(col, r + 6);
  qToLittleEndian(xf, r + 8);
  r[10] = static_cast<char>(kErrorNum);
  r[11] = 1;  // an error, not a boolean
  out.append(r, sizeof r);
}

QByteArray shared_string_table(const QStringList& strings, quint32 total_refs) {
  std::vector<Body> bodies(1);
  bodies.back().u32(total_refs).u32(static_cast<quint32>(strings.size()));
  auto room = [&] { return kMaxRecordBody - bodies.back().size(); };

  for (const QString& s : strings) {
    const int n = static_cast<int>(std::min<qsizetype>(s.size(), 0xFFFF));
    const bool wide = !fits_latin1(s);
    const int char_bytes = wide ? 2 : 1;
    // The count and flags are never split from the first character.
    if (room() < 3 + (n > 0 ? char_bytes : 0)) bodies.emplace_back();
    bodies.back().u16(static_cast<quint16>(n)).u8(wide ? 1 : 0);
    int pos = 0;
    while (pos < n) {
      int take = std::min(room() / char_bytes, n - pos);
      // Keep a surrogate pair together: readers decode each part on its own.
      if (take > 0 && pos + take < n && s.at(pos + take - 1).isHighSurrogate()) --take;
      bodies.back().chars(s.mid(pos, take), wide);
      pos += take;
      if (pos < n) {
        bodies.emplace_back();
        bodies.back().u8(wide ? 1 : 0);  // the continued part states its own width
      }
    }
  }

  QByteArray out;
  for (size_t i = 0; i < bodies.size(); ++i) out += bodies[i].record(i == 0 ? kSst : kContinue);
  return out;
}

}  // namespace pq::biff8

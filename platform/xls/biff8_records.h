// Builders for the BIFF8 records of an Excel 97-2003 workbook stream. Each
// builder returns (or appends) one complete record: 2-byte id, 2-byte body
// length, body, all little-endian.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace pq::biff8 {

// Largest record body; longer data goes on in CONTINUE records.
constexpr int kMaxRecordBody = 8224;
// Longest text a cell may hold in Excel.
constexpr int kMaxCellText = 32767;
// The first index free for workbook-defined number formats.
constexpr int kFirstCustomFormat = 164;
// XF records 0-14 are the style XFs; 15 is the default cell XF.
constexpr int kDefaultCellXf = 15;

enum class BofKind : std::uint16_t { Globals = 0x0005, Worksheet = 0x0010 };

QByteArray bof(BofKind kind);
QByteArray eof();
QByteArray codepage_utf16();
QByteArray window1();
QByteArray font(const QString& name, int height_twips);
QByteArray format(int index, const QString& code);
QByteArray style_xf();
QByteArray cell_xf(int format_index);
QByteArray style_normal();
// Sheet entry of the globals; its first 4 body bytes (at kBoundSheetPosOffset
// from the record start) hold the stream position of the sheet's BOF.
QByteArray boundsheet(quint32 bof_position, const QString& name);
constexpr int kBoundSheetPosOffset = 4;
// Rows and columns counted from 0; `last_*` are one past the last used.
QByteArray dimensions(quint32 first_row, quint32 last_row_plus_1, quint16 first_col,
                      quint16 last_col_plus_1);
QByteArray window2(bool active_sheet);

// Cell records, appended in place: a sheet holds millions of them.
void append_number(QByteArray& out, quint16 row, quint16 col, quint16 xf, double value);
void append_label_sst(QByteArray& out, quint16 row, quint16 col, quint16 xf, quint32 sst_index);
// The error value #NUM!, which is what a spreadsheet holds for NaN and infinities.
void append_num_error(QByteArray& out, quint16 row, quint16 col, quint16 xf);

// True when every character fits the compressed (one byte per character) form.
bool fits_latin1(const QString& s);

// The shared string table: SST followed by as many CONTINUE records as the
// strings need. Strings are split only between characters (and never inside a
// surrogate pair); a continued string starts its part with a fresh flags byte.
// `strings` holds the unique strings in index order, each at most 65535 long;
// `total_refs` is the count of cells that refer to them.
QByteArray shared_string_table(const QStringList& strings, quint32 total_refs);

}  // namespace pq::biff8

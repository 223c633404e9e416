// The program's own workbook file, ".vts": the settings workbook and the
// record-list template are kept in it.
//
// Layout (all integers little-endian):
//   header, 32 bytes:
//     magic "PQDESKWB" (8), version u32 (1), flags u32 (0),
//     payload size u64, CRC-32 of the payload u32, CRC-32 of bytes 0-27 u32
//   payload: a sequence of sections, each a 4-byte tag, a u64 length and the
//   content; a reader skips tags it does not know.
//     "BOOK": u32 sheet count (at least 1)
//     "SHET", one per sheet in order:
//       name (string), explicit row count i32 (-1 = none),
//       u32 format count n, then n - 1 patterns (id 0 is general),
//       u64 cell count, then the cells column by column, rows ascending:
//         u8 flags: bits 0-1 kind (0 empty, 1 text, 2 number),
//                   bit 2 a column number follows, bit 3 a format id follows
//         [u16 column]            when bit 2; the row counter starts over
//         varint row gap          rows skipped since the previous cell
//         [varint format id]      when bit 3
//         f64 value | string      number | text (nothing for an empty cell)
//   string: u32 byte count + UTF-8 bytes; varint: LEB128 of a u32.
// Only cells that hold something or carry a format are stored.
#pragma once

#include <QString>

#include "platform/workbook.h"

namespace pq {

// Reads a .vts file into *out. On a missing, unreadable, foreign, truncated
// or corrupt file, returns false with a description in *error (when given)
// and leaves *out as it was.
bool load_vts(const QString& path, Workbook* out, QString* error);

// The same from the file's bytes; `name` names the file in the message.
// Corrupt content is described with the byte offset where it was found.
bool read_vts(const QByteArray& bytes, const QString& name, Workbook* out, QString* error);

// The file's bytes for a workbook.
QByteArray vts_bytes(const Workbook& workbook);

// Writes the workbook as a .vts file, atomically: on failure the existing
// file, if any, is unchanged.
bool save_vts(const Workbook& workbook, const QString& path, QString* error);

}  // namespace pq

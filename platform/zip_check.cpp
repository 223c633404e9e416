/*
 * Decides whether a zip file holds whole XML parts, starting from its end. xlsx_is_complete reads
 * the end record, walks the directory it points to into a list of entries, then checks each
 * entry's local header and that its data stops before the directory. XML parts go through
 * inflate_ends, which keeps the first and last bytes for root_is_closed to compare. The first
 * mismatch or short read returns false.
 */
#include "platform/zip_check.h"

#include <zlib.h>

#include <QFile>

namespace pq {
namespace {

// Little-endian on every host. quint8 keeps bytes from 0x80 up from being sign-extended; the
// caller makes sure that at + 3 is inside.
quint32 u32(const QByteArray& b, qsizetype at) {
  return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
         quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, qsizetype at) {
  return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

constexpr qsizetype kEndRecord = 22;  // without a comment, as libxlsxwriter writes it

struct Entry {
  QByteArray name;
  int method = 0;
  quint32 compressed = 0;
  quint32 local_offset = 0;
};

// The first and last bytes of an inflated part; the middle is not kept.
struct Ends {
  // Each holds at most 512 bytes. Of 700 bytes the head has 0 to 511 and the tail 188 to 699; a
  // part of up to 512 bytes is whole in both.
  QByteArray head, tail;
};

// Method 0 is read as stored, 8 is inflated, others are refused. True only when the stored bytes
// were all read or the deflate stream reached its own end.
bool inflate_ends(QFile& file, qint64 offset, quint32 compressed, int method, Ends* ends) {
  if (!file.seek(offset)) return false;
  auto keep = [ends](const char* data, qsizetype n) {
    if (ends->head.size() < 512)
      ends->head.append(data, qMin<qsizetype>(n, 512 - ends->head.size()));
    ends->tail.append(data, n);
    if (ends->tail.size() > 512) ends->tail = ends->tail.right(512);
  };
  if (method == 0) {
    const QByteArray data = file.read(compressed);
    if (data.size() != qsizetype(compressed)) return false;
    keep(data.constData(), data.size());
    return true;
  }
  if (method != 8) return false;
  z_stream z{};
  // Negative window bits select raw deflate: zip data has no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  quint32 left = compressed;
  QByteArray in;
  char out[65536];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (left == 0) break;
      in = file.read(qMin<quint32>(left, 1 << 20));
      if (in.isEmpty()) break;
      left -= quint32(in.size());
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = uInt(in.size());
    }
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    keep(out, qsizetype(sizeof out - z.avail_out));
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

// True when the XML text closes the element it opens first.
bool root_is_closed(const Ends& ends) {
  const QByteArray& head = ends.head;
  qsizetype at = 0;
  for (;;) {
    at = head.indexOf('<', at);
    if (at < 0 || at + 1 >= head.size()) return false;
    if (head[at + 1] != '?' && head[at + 1] != '!') break;
    ++at;
  }
  qsizetype end = at + 1;
  while (end < head.size() && head[end] != ' ' && head[end] != '>' && head[end] != '/' &&
         head[end] != '\r' && head[end] != '\n')
    ++end;
  // For a first tag "worksheet" with attributes the name stops at the space, and the tail has to
  // end with the closing tag of that same name.
  const QByteArray root = head.mid(at + 1, end - at - 1);
  const QByteArray tail = ends.tail.trimmed();
  return tail.endsWith("</" + root + ">") || (tail.endsWith("/>") && tail.count('<') == 1);
}

}  // namespace

bool xlsx_is_complete(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size < kEndRecord || !file.seek(size - kEndRecord)) return false;
  const QByteArray end = file.read(kEndRecord);
  if (end.size() != kEndRecord || u32(end, 0) != 0x06054b50) return false;
  const quint16 count = u16(end, 10);
  const quint32 directory_size = u32(end, 12);
  const quint32 directory_offset = u32(end, 16);
  // The directory must reach exactly to the end record. The sum is made in 64 bits, so large
  // values cannot wrap round to a match.
  if (qint64(directory_offset) + directory_size + kEndRecord != size) return false;
  if (!file.seek(directory_offset)) return false;
  const QByteArray directory = file.read(directory_size);
  if (directory.size() != qsizetype(directory_size)) return false;

  std::vector<Entry> entries;
  qsizetype at = 0;
  for (int i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || u32(directory, at) != 0x02014b50) return false;
    Entry e;
    e.method = u16(directory, at + 10);
    e.compressed = u32(directory, at + 20);
    const quint16 name_length = u16(directory, at + 28);
    e.local_offset = u32(directory, at + 42);
    e.name = directory.mid(at + 46, name_length);
    at += 46 + name_length + u16(directory, at + 30) + u16(directory, at + 32);
    entries.push_back(e);
  }
  // A last name running past the directory's end is caught here, as it pushes `at` beyond the
  // size. An entry named _rels/.rels without extras moves it by 46 + 11 = 57.
  if (at != directory.size() || entries.empty()) return false;

  for (const Entry& e : entries) {
    if (!file.seek(e.local_offset)) return false;
    const QByteArray local = file.read(30);
    if (local.size() != 30 || u32(local, 0) != 0x04034b50) return false;
    // The local header has its own name and extra lengths, so the data start is computed from
    // them: offset 0, name 19 and extra 0 give 49.
    const qint64 data = qint64(e.local_offset) + 30 + u16(local, 26) + u16(local, 28);
    if (data + e.compressed > directory_offset) return false;
    if (!e.name.endsWith(".xml") && !e.name.endsWith(".rels")) continue;
    Ends ends;
    if (!inflate_ends(file, data, e.compressed, e.method, &ends) || !root_is_closed(ends))
      return false;
  }
  return true;
}

}  // namespace pq

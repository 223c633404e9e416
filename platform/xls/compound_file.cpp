/*
 * Lays out a compound file around one stream: the header, the stream's sectors, one directory
 * sector, the FAT and, for large streams, the DIFAT. append() collects bytes in a buffer that is
 * flushed at 1 MiB, patch() corrects bytes in the buffer or on the device, and finish() pads the
 * stream and adds the tables. Sector numbers start behind the header, so sector n lies at file
 * offset 512 * (n + 1). The first error is kept and makes later append, patch and finish calls
 * fail. finish() has to come last, and once.
 */
#include "platform/xls/compound_file.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>

namespace pq {
namespace {

constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

constexpr int kEntriesPerSector = CompoundFileWriter::kSectorSize / 4;  // 128
constexpr int kHeaderDifatEntries = 109;
constexpr int kDifatEntriesPerSector = kEntriesPerSector - 1;  // last one links the next
constexpr qint64 kFlushThreshold = 1 << 20;

void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

qint64 ceil_div(qint64 a, qint64 b) { return (a + b - 1) / b; }

// A 128-byte directory entry; `type` 0 leaves the entry unused.
QByteArray directory_entry(const QString& name, quint8 type, quint32 child, quint32 start,
                           quint32 size) {
  QByteArray e(128, '\0');
  put32(e, 68, kNoStream);  // left sibling
  put32(e, 72, kNoStream);  // right sibling
  put32(e, 76, kNoStream);  // child
  if (type == 0) return e;
  // The name field is 64 bytes: up to 31 UTF-16 units and a NUL, which the zero fill supplies.
  // "Workbook" has 8 units, so its length field says 18.
  const QString n = name.left(31);
  for (int i = 0; i < n.size(); ++i) put16(e, 2 * i, n.at(i).unicode());
  put16(e, 64, static_cast<quint16>(2 * (n.size() + 1)));  // bytes including the NUL
  e[66] = static_cast<char>(type);
  e[67] = 1;  // black: a tree of one level is trivially balanced
  put32(e, 76, child);
  put32(e, 116, start);
  put32(e, 120, size);
  return e;
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(QIODevice* out) : out_(out) {
  buffer_.reserve(kFlushThreshold + 64 * 1024);
}

bool CompoundFileWriter::fail(const QString& message) {
  // Later failures do not replace the first message, so error() names the original cause even when
  // a caller ignored some results.
  if (error_.isEmpty()) error_ = message;
  return false;
}

bool CompoundFileWriter::append(const char* data, qint64 size) {
  if (!error_.isEmpty()) return false;
  // Counts buffered and written bytes together; a refused append adds nothing. The limit is a
  // multiple of 512, so the padding in finish() cannot exceed it either.
  if (stream_size() + size > kMaxStreamSize)
    return fail(
        QCoreApplication::translate("pq::platform", "工作簿太大，超出 Excel 97-2003 文件的容量"));
  buffer_.append(data, size);
  if (buffer_.size() >= kFlushThreshold) return flush_buffer();
  return true;
}

bool CompoundFileWriter::flush_buffer() {
  if (written_ == 0 && buffer_.isEmpty()) return true;
  if (written_ == 0) {
    // Room for the header, which is written once everything else is known.
    if (!write_at(0, QByteArray(kSectorSize, '\0'))) return false;
  }
  // The device already stands behind the last stream byte: the header placeholder leaves it at
  // 512, and patch() seeks back after its own write.
  if (out_->write(buffer_) != buffer_.size())
    return fail(
        QCoreApplication::translate("pq::platform", "写入失败：%1").arg(out_->errorString()));
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool CompoundFileWriter::write_at(qint64 file_offset, const QByteArray& bytes) {
  if (!out_->seek(file_offset) || out_->write(bytes) != bytes.size())
    return fail(
        QCoreApplication::translate("pq::platform", "写入失败：%1").arg(out_->errorString()));
  return true;
}

bool CompoundFileWriter::patch(qint64 pos, const QByteArray& bytes) {
  if (!error_.isEmpty()) return false;
  if (pos < 0 || pos + bytes.size() > stream_size())
    return fail(QCoreApplication::translate("pq::platform", "内部错误：修补位置超出数据流"));
  // The whole range is still in the buffer, whose first byte is stream position written_.
  if (pos >= written_) {
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + (pos - written_));
    return true;
  }
  // A range across the boundary, such as 4 bytes at 998 with written_ at 1000, is flushed first so
  // that one device write covers it.
  if (pos + bytes.size() > written_ && !flush_buffer()) return false;
  // Stream position 0 lies behind the 512-byte header. Without the seek back, the next flush would
  // overwrite stream data after the patched bytes.
  return write_at(kSectorSize + pos, bytes) && out_->seek(kSectorSize + written_);
}

bool CompoundFileWriter::finish(const QString& stream_name) {
  if (!error_.isEmpty()) return false;
  // The stream always fills whole sectors and at least the mini-stream cutoff.
  const qint64 size = std::max(stream_size(), kMiniStreamCutoff);
  // 5000 bytes keep size 5000 and are padded to 5120; 100 bytes get size 4096, and the directory
  // states that size too.
  const qint64 padded = ceil_div(size, kSectorSize) * kSectorSize;
  buffer_.append(QByteArray(padded - stream_size(), '\0'));
  if (!flush_buffer()) return false;

  const qint64 data_sectors = padded / kSectorSize;
  const qint64 dir_sector = data_sectors;  // one directory sector: root + stream
  qint64 fat_sectors = 0;
  qint64 difat_sectors = 0;
  // Repeats until the counts hold still. With 20000 data sectors the first pass gives 157 FAT and
  // 1 DIFAT sectors; counting those in raises the FAT to 158, and the third pass confirms it.
  for (;;) {  // the tables also have to describe themselves
    const qint64 total = data_sectors + 1 + fat_sectors + difat_sectors;
    const qint64 f = ceil_div(total, kEntriesPerSector);
    const qint64 d = std::max<qint64>(0, ceil_div(f - kHeaderDifatEntries, kDifatEntriesPerSector));
    if (f == fat_sectors && d == difat_sectors) break;
    fat_sectors = f;
    difat_sectors = d;
  }
  const qint64 first_fat = dir_sector + 1;
  const qint64 first_difat = first_fat + fat_sectors;

  // Directory: the root entry and the stream, its only child.
  QByteArray dir;
  // The root's child is entry 1, the stream below it. Its start is an end mark because there is no
  // mini stream; the stream itself starts at sector 0.
  dir += directory_entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  dir += directory_entry(stream_name, 2, kNoStream, 0, static_cast<quint32>(size));
  // Two unused entries fill the sector: 4 * 128 = 512 bytes.
  dir += directory_entry({}, 0, 0, 0, 0);
  dir += directory_entry({}, 0, 0, 0, 0);
  if (out_->write(dir) != dir.size())
    return fail(
        QCoreApplication::translate("pq::platform", "写入失败：%1").arg(out_->errorString()));

  // FAT, written one sector at a time.
  auto fat_entry = [&](qint64 s) -> quint32 {
    // The stream is one unbroken run from sector 0, so each sector links to the next number up to
    // the last one.
    if (s < data_sectors - 1) return static_cast<quint32>(s + 1);
    if (s == data_sectors - 1 || s == dir_sector) return kEndOfChain;
    if (s >= first_fat && s < first_difat) return kFatSector;
    if (s >= first_difat && s < first_difat + difat_sectors) return kDifatSector;
    // Past the end of the file: these entries just fill up the last FAT sector.
    return kFreeSector;
  };
  QByteArray sector(kSectorSize, '\0');
  for (qint64 f = 0; f < fat_sectors; ++f) {
    for (int i = 0; i < kEntriesPerSector; ++i)
      put32(sector, 4 * i, fat_entry(f * kEntriesPerSector + i));
    if (out_->write(sector) != sector.size())
      return fail(
          QCoreApplication::translate("pq::platform", "写入失败：%1").arg(out_->errorString()));
  }

  // DIFAT: FAT sector numbers beyond the 109 held by the header.
  for (qint64 d = 0; d < difat_sectors; ++d) {
    for (int i = 0; i < kDifatEntriesPerSector; ++i) {
      // The first DIFAT sector starts at FAT sector 109, the second at 236. With 158 FAT sectors,
      // 49 entries of the first are used and the rest are marked free.
      const qint64 f = kHeaderDifatEntries + d * kDifatEntriesPerSector + i;
      put32(sector, 4 * i, f < fat_sectors ? static_cast<quint32>(first_fat + f) : kFreeSector);
    }
    const bool last = d == difat_sectors - 1;
    put32(sector, 4 * kDifatEntriesPerSector,
          last ? kEndOfChain : static_cast<quint32>(first_difat + d + 1));
    if (out_->write(sector) != sector.size())
      return fail(
          QCoreApplication::translate("pq::platform", "写入失败：%1").arg(out_->errorString()));
  }

  QByteArray h(kSectorSize, '\0');
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(kSignature, kSignature + 8, h.begin());
  put16(h, 24, 0x003E);  // minor version
  put16(h, 26, 0x0003);  // major version: 512-byte sectors
  put16(h, 28, 0xFFFE);  // little-endian
  put16(h, 30, 9);       // sector size 2^9
  put16(h, 32, 6);       // mini sector size 2^6
  put32(h, 44, static_cast<quint32>(fat_sectors));
  put32(h, 48, static_cast<quint32>(dir_sector));
  put32(h, 56, static_cast<quint32>(kMiniStreamCutoff));
  put32(h, 60, kEndOfChain);  // no mini FAT
  put32(h, 64, 0);
  put32(h, 68, difat_sectors > 0 ? static_cast<quint32>(first_difat) : kEndOfChain);
  put32(h, 72, static_cast<quint32>(difat_sectors));
  // The list starts at offset 76 and its 109 entries end exactly at 512, the end of the header.
  for (int i = 0; i < kHeaderDifatEntries; ++i)
    put32(h, 76 + 4 * i, i < fat_sectors ? static_cast<quint32>(first_fat + i) : kFreeSector);
  return write_at(0, h);
}

}  // namespace pq

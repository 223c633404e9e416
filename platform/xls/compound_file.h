// Compound document (OLE2) container holding one stream, as Excel 97-2003
// expects its "Workbook" stream to be stored.
//
// The stream is written straight through to the output device, one sector
// after the other from the start of the file, so a 150 MB stream never sits in
// memory. The allocation tables, the directory and the header follow once the
// stream size is known; the header is written last, at offset 0.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <vector>

namespace pq {

class CompoundFileWriter {
 public:
  static constexpr int kSectorSize = 512;
  // Streams below this size would belong in the mini stream; the stream is
  // padded up to it so that it always lives in regular sectors.
  static constexpr qint64 kMiniStreamCutoff = 4096;
  // Largest stream this writer accepts (32-bit sector numbers and sizes).
  static constexpr qint64 kMaxStreamSize = 0x7FFFFE00;

  // `out` must be open for writing and seekable; it is written from offset 0.
  explicit CompoundFileWriter(QIODevice* out);

  // Appends bytes to the stream. False (see error()) when the device fails or
  // the stream would grow past kMaxStreamSize.
  bool append(const char* data, qint64 size);
  bool append(const QByteArray& bytes) { return append(bytes.constData(), bytes.size()); }

  // Position of the next appended byte inside the stream.
  qint64 stream_size() const { return written_ + buffer_.size(); }

  // Overwrites bytes that were already appended, at stream position `pos`.
  bool patch(qint64 pos, const QByteArray& bytes);

  // Pads the stream, writes allocation tables, directory and header. The
  // stream gets the directory name `stream_name` (at most 31 characters).
  bool finish(const QString& stream_name);

  QString error() const { return error_; }

 private:
  bool flush_buffer();
  bool write_at(qint64 file_offset, const QByteArray& bytes);
  bool fail(const QString& message);

  QIODevice* out_;
  QByteArray buffer_;   // stream bytes not yet handed to the device
  qint64 written_ = 0;  // stream bytes already on the device
  QString error_;
};

}  // namespace pq

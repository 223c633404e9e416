/*
 * Compresses a whole buffer in a single zlib pass, into an output sized beforehand for the worst
 * case.
 */
#include "feed/gzip.h"

#include <zlib.h>

namespace pq::feed {

QByteArray gzip(const QByteArray& data) {
  z_stream z{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), 0);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call is enough because deflateBound leaves room for everything; an end other than
  // Z_STREAM_END gives an empty array.
  const int rc = deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : QByteArray();
}

}  // namespace pq::feed

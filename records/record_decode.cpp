#include "records/record_decode.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/number_format.h"

namespace pq::records {

namespace {

std::uint32_t be32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) |
         std::uint32_t(u[3]);
}

constexpr double kScale[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

}  // namespace

double list_value(RecordLayout layout, double value) {
  const LayoutGeometry& g = geometry(layout);
  // Fast path, equal to writing and reading the text: for a float32 or int32
  // below 1e15, value x 10^6 is exact in a double, and a value that is not
  // exactly on a rounding half lies further from one (relatively at least
  // 1 / (2^24 x 10^6)) than the 15 significant digits the formatter first
  // takes the value to can move it. So rounding half away from zero here
  // gives the digits of the text, and the quotient is the nearest double to
  // that decimal, as reading the text gives.
  if (std::isfinite(value) && std::fabs(value) < 1e15) {
    const double scale = kScale[g.decimals];
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;  // the text of a value that rounds to 0 has no sign
  }
  return parse_leading_number(format_number(value, QString::fromLatin1(g.pattern)));
}

bool checksum_matches(const char* record, int record_bytes) {
  std::int32_t sum = 0;
  const auto* u = reinterpret_cast<const unsigned char*>(record);
  for (int i = 0; i < record_bytes - 4; ++i) sum += u[i];
  return sum == static_cast<std::int32_t>(be32(record + record_bytes - 4));
}

RecordBlock decode_records(RecordLayout layout, const char* data, int count, int first_row) {
  const LayoutGeometry& g = geometry(layout);
  RecordBlock block;
  block.layout = layout;
  block.first_row = first_row;
  block.count = count;
  block.values.resize(static_cast<std::size_t>(count) * g.values);
  block.checksum_bad.resize(static_cast<std::size_t>(count));
  double* out = block.values.data();
  for (int r = 0; r < count; ++r) {
    const char* record = data + static_cast<std::ptrdiff_t>(r) * g.record_bytes;
    block.checksum_bad[r] = checksum_matches(record, g.record_bytes) ? 0 : 1;
    // Every field but the checksum is a list value.
    for (int f = 0; f < g.values; ++f) {
      const std::uint32_t bits = be32(record + 4 * f);
      const double v = is_integer_field(layout, f) ? double(static_cast<std::int32_t>(bits))
                                                   : double(std::bit_cast<float>(bits));
      // A field that is not finite stays so: the list leaves its cell empty
      // rather than show a value the instrument never sent.
      *out++ = std::isfinite(v) ? list_value(layout, v) : v;
    }
  }
  return block;
}

RecordBlock decode_block(RecordLayout layout, const QByteArray& reply, int count, int first_row) {
  const int bytes = count * geometry(layout).record_bytes;
  if (reply.size() >= 3 + bytes)
    return decode_records(layout, reply.constData() + 3, count, first_row);
  QByteArray data = reply.mid(3);
  data.append(QByteArray(bytes - data.size(), '\0'));
  return decode_records(layout, data.constData(), count, first_row);
}

}  // namespace pq::records

/*
 * Turns floats into stored bytes and back, the same on a machine of either byte order. The packers
 * and the unpacker all go through pack_value and unpack_value, so the layout is settled in those
 * two alone.
 */
#include "journal/poll_blob.h"

#include <QtEndian>
#include <cstring>

namespace pq::journal {

void pack_value(float value, char* at) {
  quint32 bits;
  // Copies the bits, as a cast between pointer types would break the aliasing rules.
  std::memcpy(&bits, &value, kValueBytes);
  qToLittleEndian(bits, at);
}

float unpack_value(const void* at) {
  const quint32 bits = qFromLittleEndian<quint32>(at);
  float value;
  std::memcpy(&value, &bits, kValueBytes);
  return value;
}

QByteArray pack_values(const std::vector<double>& values) {
  // Zero bytes read back as 0.0f: with 20 values given, bytes 80 to 107 stay as filled here.
  QByteArray blob(kPollBlobBytes, '\0');
  for (int i = 0; i < kPollValues && i < static_cast<int>(values.size()); ++i)
    pack_value(static_cast<float>(values[static_cast<std::size_t>(i)]),
               blob.data() + kValueBytes * i);
  return blob;
}

QByteArray pack_values(const float (&values)[kPollValues]) {
  QByteArray blob(kPollBlobBytes, '\0');
  for (int i = 0; i < kPollValues; ++i) pack_value(values[i], blob.data() + kValueBytes * i);
  return blob;
}

bool unpack_values(const QByteArray& blob, float* out) {
  return unpack_values(blob.constData(), blob.size(), out);
}

bool unpack_values(const void* data, qsizetype size, float* out) {
  // 27 * 4 = 108 bytes, checked before the first write to `out`.
  if (size != kPollBlobBytes) return false;
  for (int i = 0; i < kPollValues; ++i)
    out[i] = unpack_value(static_cast<const char*>(data) + kValueBytes * i);
  return true;
}

}  // namespace pq::journal

// How a poll's values are stored: kPollValues little-endian float32 in one
// blob. A minute's least and greatest values are kept the same way, and a
// single value is read out of a blob by its offset.
#pragma once

#include <QByteArray>
#include <vector>

namespace pq::journal {

// Values of the live block a poll keeps.
inline constexpr int kPollValues = 27;
// One stored value's bytes.
inline constexpr int kValueBytes = 4;
// A stored poll's bytes.
inline constexpr int kPollBlobBytes = kPollValues * kValueBytes;

// One value as stored, at `at` (kValueBytes long).
void pack_value(float value, char* at);
float unpack_value(const void* at);

// The first kPollValues of `values` (missing ones 0) as stored.
QByteArray pack_values(const std::vector<double>& values);
QByteArray pack_values(const float (&values)[kPollValues]);
// A stored poll's values into out[kPollValues]; false (out untouched) when
// the blob is not a poll's length.
bool unpack_values(const QByteArray& blob, float* out);
bool unpack_values(const void* data, qsizetype size, float* out);

}  // namespace pq::journal

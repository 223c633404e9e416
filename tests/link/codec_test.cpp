/*
 * Checks the codec's pure functions without any line or device: building request frames, testing a
 * reply's CRC, and decoding its data by kind. Expected bytes are written out by hand in most
 * tests, and the last one replays a fixture file of frames from another implementation. The cases
 * concentrate on the edges: rounding, saturation, fields that do not fit, and replies that are too
 * short.
 */
#include "link/codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <cmath>

using namespace pq;

namespace {

// fromHex skips the spaces, so frames can be written byte by byte.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(Codec, CrcAndFramesMatchTheInstrumentExamples) {
  EXPECT_EQ(build_read_frame(1, 0x0100, 54), hex("01 03 01 00 00 36 C4 20"));
  EXPECT_EQ(build_read_frame(1, 0x0000, 2), hex("01 03 00 00 00 02 C4 0B"));
  EXPECT_EQ(build_write_frame(1, 1, 0, 0, 0.0f), hex("01 10 00 00 00 02 04 00 00 00 00 F3 AF"));
  EXPECT_EQ(float_to_bytes(230.0f), hex("43 66 00 00"));
  // The CRC step on its own: one byte folded into the running CRC.
  std::uint16_t crc = 0xFFFF;
  for (char c : hex("01 03 00 00 00 02")) crc = crc_byte(std::uint8_t(c), kCrcPolynomial, crc);
  EXPECT_EQ(crc, 0x0BC4);  // sent low byte first: C4 0B
}

TEST(Codec, WriteFrameValueEncoding) {
  struct Case {
    int kind;
    float value;
    const char* bytes;
  };
  // Kind 1 sends the value as a rounded int32, high byte first: 2.5 lies between 2 and 3 and goes
  // to the even 2. The last two values are powers of two, which a float holds exactly.
  const Case cases[] = {
      {1, 2.5f, "00 00 00 02"},  // half to even
      {1, 3.5f, "00 00 00 04"},
      {1, -2.5f, "FF FF FF FE"},
      {1, -1.0f, "FF FF FF FF"},
      {4, -1.0f, "BF 80 00 00"},
      {2, 1.5f, "3F C0 00 00"},  // any kind but 1 is a float
      {1, static_cast<float>(std::int32_t(0x80000000u)), "80 00 00 00"},
      {1, static_cast<float>(0x40000000), "40 00 00 00"},
  };
  for (const Case& c : cases) {
    const QByteArray frame = build_write_frame(7, c.kind, 0x01, 0x02, c.value);
    // Seven bytes of header, four of value and two of CRC.
    ASSERT_EQ(frame.size(), 13);
    EXPECT_EQ(frame.mid(7, 4), hex(c.bytes)) << "kind " << c.kind << " value " << c.value;
    EXPECT_EQ(frame.left(7), hex("07 10 01 02 00 02 04"));
    EXPECT_TRUE(reply_passes_crc(frame));
  }
}

// The single-byte fields are tried on both sides of their limit: address and count 255 still give
// a frame of 8 bytes, 256 gives an empty one.
TEST(Codec, AddressesAndCountsThatDoNotFitBuildNoFrame) {
  EXPECT_TRUE(build_read_frame(256, 0, 2).isEmpty());
  EXPECT_TRUE(build_read_frame(-1, 0, 2).isEmpty());
  EXPECT_TRUE(build_read_frame(1, 0, 0).isEmpty());
  EXPECT_TRUE(build_read_frame(1, 0, 256).isEmpty());
  EXPECT_TRUE(build_write_frame(300, 1, 0, 0, 0).isEmpty());
  EXPECT_EQ(build_read_frame(255, 0, 255).size(), 8);
}

// A count of 1680 is 0x0690 and would be refused by build_read_frame, which stops at 255; the
// start, 1686, is 0x0696.
TEST(Codec, BlockReadCarriesATwoByteCount) {
  const QByteArray frame = build_block_read_frame(1, 6 + 1680, 1680);
  ASSERT_EQ(frame.size(), 8);
  EXPECT_EQ(frame.left(6), hex("01 03 06 96 06 90"));
  EXPECT_TRUE(reply_passes_crc(frame));
}

TEST(Codec, ReplyTest) {
  QByteArray good = hex("01 03 04 00 00 01 00");
  append_crc(good);
  EXPECT_TRUE(reply_passes_crc(good));
  QByteArray swapped = good;
  std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
  EXPECT_FALSE(reply_passes_crc(swapped));
  QByteArray flipped = good;
  // One changed data bit, with the CRC left as it was, has to be noticed.
  flipped[4] = char(flipped[4] ^ 0x01);
  EXPECT_FALSE(reply_passes_crc(flipped));
  // Tested over a given length, bytes beyond it are ignored; too few bytes fail.
  EXPECT_TRUE(reply_passes_crc(good + hex("AA BB"), good.size()));
  EXPECT_FALSE(reply_passes_crc(good.left(5), good.size()));
  // A length of zero does not pass for want of anything to check.
  EXPECT_FALSE(reply_passes_crc(QByteArray(), 0));
}

TEST(Codec, DecodingByKind) {
  // The data starts after three header bytes, so index 0 reads from FF FE: -2 as 16 bits,
  // 0xFFFEFFFF as 32.
  QByteArray reply = hex("01 03 08 FF FE FF FF FF FE 3F C0");
  EXPECT_EQ(bytes_to_int(reply, 0), -2);
  EXPECT_EQ(bytes_to_long(reply, 0), int(0xFFFEFFFF));
  EXPECT_EQ(bytes_to_long(hex("01 03 04 FF FF FF FE"), 0), -2);
  EXPECT_EQ(bytes_to_float(hex("01 03 04 3F C0 00 00"), 0), 1.5f);
  // Missing bytes decode as 0, never fail.
  EXPECT_EQ(bytes_to_float(reply, 2), 0.0f);
  EXPECT_EQ(bytes_to_int(reply, 10), 0);

  // Three header bytes, 27 floats (108 bytes, or 54 registers) and two bytes where the CRC would
  // be. The header's byte count is left zero, so the number of values has to come from the
  // register count passed in.
  QByteArray block(3, '\0');
  for (int k = 0; k < 27; ++k) block.append(float_to_bytes(float(k) + 0.5f));
  block.append("\0\0", 2);
  EXPECT_EQ(decode_values(block, ValueKind::Float32, 54).size(), 27u);
  EXPECT_EQ(decode_values(block, ValueKind::Float32, 54)[26], 26.5);
  EXPECT_EQ(decode_values(block, ValueKind::Int16, 54).size(), 54u);
  EXPECT_EQ(decode_values(block, ValueKind::Int32, 54).size(), 27u);
  // Four bytes are asked for and three are there: the missing one becomes 0, and FF reads as 255,
  // not -1.
  const auto raw = decode_values(hex("01 03 03 10 20 FF"), ValueKind::Bytes, 4);
  EXPECT_EQ(raw, (std::vector<double>{16, 32, 255, 0}));
}

// Out-of-range values stop at the int32 limits instead of wrapping, and NaN, which has no nearest
// integer, gives 0.
TEST(Codec, RoundHalfEvenSaturates) {
  EXPECT_EQ(round_half_even_to_int32(0.5), 0);
  EXPECT_EQ(round_half_even_to_int32(1.5), 2);
  EXPECT_EQ(round_half_even_to_int32(-0.5), 0);
  EXPECT_EQ(round_half_even_to_int32(1e12), INT32_MAX);
  EXPECT_EQ(round_half_even_to_int32(-1e12), INT32_MIN);
  EXPECT_EQ(round_half_even_to_int32(std::nan("")), 0);
}

// Frames built by python3-pymodbus (tests/link/make_pymodbus_fixtures.py).
TEST(Codec, AgreesWithAnIndependentModbusImplementation) {
  QFile file(QStringLiteral(PQ_LINK_FIXTURES "/pymodbus_frames.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QTextStream in(&file);
  int checked = 0;
  int int32_writes = 0;
  while (!in.atEnd()) {
    // Each line is a kind, a unit, the kind's own fields, and last the whole frame in hex without
    // spaces.
    const QStringList f = in.readLine().split(' ', Qt::SkipEmptyParts);
    if (f.isEmpty()) continue;
    const QByteArray expected = QByteArray::fromHex(f.last().toLatin1());
    const int unit = f[1].toInt();
    if (f[0] == "read") {
      EXPECT_EQ(build_block_read_frame(unit, f[2].toInt(), f[3].toInt()), expected);
      EXPECT_EQ(build_read_frame(unit, f[2].toInt(), f[3].toInt()), expected);
    } else if (f[0] == "write_int") {
      // Every int32 travels unchanged through kind 1: a double holds it exactly.
      const qint64 v = f[3].toLongLong();
      // Guards the fixture itself: a value outside int32 would saturate in the codec and show up
      // as a misleading frame mismatch.
      ASSERT_EQ(v, qint64(std::int32_t(v))) << "not an int32: " << f[3].toStdString();
      // The fixture gives the register address as one number, while the function takes its high
      // and low bytes apart.
      EXPECT_EQ(build_write_frame(unit, 1, f[2].toInt() >> 8, f[2].toInt() & 0xFF, double(v)),
                expected)
          << "value " << v;
      ++int32_writes;
    } else if (f[0] == "write_float") {
      // Parsed as a float, so the value is already rounded to the four bytes that are sent.
      const float v = f[3].toFloat();
      EXPECT_EQ(build_write_frame(unit, 4, f[2].toInt() >> 8, f[2].toInt() & 0xFF, v), expected);
    } else if (f[0] == "reply") {
      EXPECT_TRUE(reply_passes_crc(expected));
      // Kind, unit and frame are not registers, hence the 3 taken off the field count.
      const auto values = decode_values(expected, ValueKind::Int16, int(f.size()) - 3);
      // Registers start at field 2. The cast gives them the sign Int16 decoding does: 65535 in the
      // file is compared as -1.
      for (int k = 2; k < f.size() - 1; ++k)
        EXPECT_EQ(values[k - 2], double(std::int16_t(f[k].toInt())));
    }
    ++checked;
  }
  // Without these totals an empty or shortened fixture would pass with little or nothing compared.
  EXPECT_EQ(checked, 120);
  EXPECT_EQ(int32_writes, 30);
}

}  // namespace

/*
 * Splits fuzz input into choices and parser bytes, runs the reply judge, the .vts reader, the
 * record decoder and the params parser on them, and aborts through FUZZ_CHECK when a result breaks
 * a rule. Where choices are needed, take() removes a fixed head and bytes_of() copies the rest.
 * Results are checked against values worked out here from the raw bytes, or by writing what was
 * read and reading it again. Nothing is kept here between calls.
 */
#include "tests/fuzz/fuzz_entries.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/codec.h"
#include "link/reply_check.h"
#include "params/config_file.h"
#include "platform/crc32.h"
#include "platform/number_format.h"
#include "platform/vts_file.h"
#include "platform/workbook.h"
#include "records/record_decode.h"
#include "records/record_list.h"
#include "tests/fuzz/fuzz_check.h"

namespace pq::fuzz {

namespace {

// The unsigned cast matters where char is signed: 0x83 would come out as -125 and spoil the shifts
// and compares below.
int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }

// The first `n` bytes of the input (zero when shorter), and the rest.
QByteArray take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  // Starts as n zero bytes, so a short input leaves the missing choices at zero: 3 bytes for n = 8
  // give those 3 and five zeros.
  QByteArray head(static_cast<qsizetype>(n), '\0');
  const std::size_t have = std::min(n, size);
  // An empty input may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (have) std::memcpy(head.data(), data, have);
  data += have;
  size -= have;
  return head;
}

QByteArray bytes_of(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace

void reply(const std::uint8_t* data, std::size_t size) {
  const QByteArray pick = take(data, size, 8);
  const int address = u8(pick, 1);
  const int first = (u8(pick, 2) << 8) | u8(pick, 3);
  QByteArray request;
  switch (u8(pick, 0) & 3) {
    case 0:
      request = build_read_frame(address, first, u8(pick, 4));
      break;
    case 1:
      request = build_block_read_frame(address, first, (u8(pick, 4) << 8) | u8(pick, 5));
      break;
    case 2: {
      float value;
      const quint32 bits = qFromBigEndian<quint32>(pick.constData() + 4);
      std::memcpy(&value, &bits, sizeof value);
      request = build_write_frame(address, u8(pick, 0) >> 7, u8(pick, 2), u8(pick, 3), value);
      break;
    }
    default:
      request = pick;
      break;
  }
  const ReplyExpectation expected = expect_reply_to(request);
  const QByteArray line = bytes_of(data, size);

  // Judged as the bytes arrive, one more at a time: the first verdict is the
  // one the link acts on, and more bytes never change it.
  ReplyJudgement first_verdict;
  // Runs from no bytes up to the whole line. If the verdict stays Incomplete, arrived ends at size
  // + 1, but the function then returns before arrived is compared.
  qsizetype arrived = 0;
  for (; arrived <= line.size(); ++arrived) {
    first_verdict = judge_reply(line.left(arrived), expected);
    if (first_verdict.verdict != Verdict::Incomplete) break;
  }
  const ReplyJudgement whole = judge_reply(line, expected);
  FUZZ_CHECK(whole.verdict == first_verdict.verdict);
  if (whole.verdict == Verdict::Incomplete) {
    // Waiting for more is allowed only while no length is known, the line is too short, or the
    // second byte has the exception bit set.
    FUZZ_CHECK(expected.length <= 0 || line.size() < expected.length ||
               (line.size() >= 2 && (u8(line, 1) & 0x80)));
    return;
  }
  FUZZ_CHECK(whole.length == first_verdict.length);
  FUZZ_CHECK(whole.length > 0 && whole.length <= line.size());
  // The verdict must fall on the very byte that completes the judged length: a 9-byte frame may
  // not be settled after 8 bytes.
  FUZZ_CHECK(whole.length == arrived);
  const QByteArray frame = line.left(whole.length);
  if (whole.verdict == Verdict::Exception) {
    FUZZ_CHECK(frame.size() == kExceptionReplyLength && reply_passes_crc(frame));
    FUZZ_CHECK(u8(frame, 0) == expected.address && u8(frame, 1) == (expected.function | 0x80));
    FUZZ_CHECK(whole.exception_code == u8(frame, 2));
  }
  if (whole.verdict != Verdict::Good) return;
  FUZZ_CHECK(reply_passes_crc(frame) && frame.size() == expected.length);
  FUZZ_CHECK(u8(frame, 0) == expected.address && u8(frame, 1) == expected.function);
  if (expected.function == 16) FUZZ_CHECK(frame.mid(2, 4) == request.mid(2, 4));
  if (expected.function == 3) {
    // The request holds the register count in bytes 4 and 5. With 3 bytes before the values and 2
    // of CRC after, 2 registers make 9 bytes.
    const int count = (u8(request, 4) << 8) | u8(request, 5);
    FUZZ_CHECK(frame.size() == 5 + 2 * count);
    // Every kind decodes within the frame, whatever its bytes say.
    FUZZ_CHECK(decode_values(frame, ValueKind::Int16, count).size() == std::size_t(count));
    FUZZ_CHECK(decode_values(frame, ValueKind::Int32, count).size() == std::size_t(count / 2));
    FUZZ_CHECK(decode_values(frame, ValueKind::Float32, count).size() == std::size_t(count / 2));
    FUZZ_CHECK(decode_values(frame, ValueKind::Bytes, count).size() == std::size_t(count));
    // Tries an index up to 65535. In a 9-byte frame index 0 ends at byte 7 and fits; index 1 would
    // end at 11 and must read as 0.
    const int index = (u8(pick, 6) << 8) | u8(pick, 7);
    if (4 * index + 7 > frame.size()) FUZZ_CHECK(bytes_to_long(frame, index) == 0);
  }
}

void vts(const std::uint8_t* data, std::size_t size) {
  const QByteArray mode = take(data, size, 1);
  QByteArray file;
  if (u8(mode, 0) & 1) {
    file = bytes_of(data, size);
  } else {
    const QByteArray payload = bytes_of(data, size);
    // Builds a 32-byte header: the 8-byte mark, two 4-byte numbers, the 8-byte payload length and
    // two 4-byte checksums.
    file = QByteArray("PQDESKWB", 8);
    char word[8];
    qToLittleEndian<quint32>(1, word);
    file.append(word, 4);
    qToLittleEndian<quint32>(0, word);
    file.append(word, 4);
    qToLittleEndian<quint64>(static_cast<quint64>(payload.size()), word);
    file.append(word, 8);
    qToLittleEndian<quint32>(crc32(payload.constData(), payload.size()), word);
    file.append(word, 4);
    // Covers the 28 bytes appended so far, the payload's checksum among them, so it has to be
    // worked out last.
    qToLittleEndian<quint32>(crc32(file.constData(), file.size()), word);
    file.append(word, 4);
    file.append(payload);
  }

  Workbook held;
  held.set_text(1, 1, 1, QStringLiteral("held"));
  QString error;
  if (!read_vts(file, QStringLiteral("fuzz.vts"), &held, &error)) {
    // Nothing held is lost, and the message names the file.
    FUZZ_CHECK(error.contains(QStringLiteral("fuzz.vts")));
    FUZZ_CHECK(held.sheet_count() == 1 && held.raw_text(1, 1, 1) == QStringLiteral("held"));
    return;
  }
  // What loaded writes out and loads again to the same bytes.
  const QByteArray written = vts_bytes(held);
  Workbook again;
  FUZZ_CHECK(read_vts(written, QStringLiteral("again.vts"), &again, &error));
  // The second writing is compared with the first, not with the input, which may lay out the same
  // content differently.
  FUZZ_CHECK(vts_bytes(again) == written);
}

void records(const std::uint8_t* data, std::size_t size) {
  using namespace pq::records;
  const QByteArray pick = take(data, size, 4);
  const RecordLayout layout = (u8(pick, 0) & 1) ? RecordLayout::Large : RecordLayout::Small;
  const LayoutGeometry& g = geometry(layout);
  // The + 1 lets the count reach a full block as well as zero.
  const int count = u8(pick, 1) % (g.block_records + 1);
  // Rows from 1 to 256: far rows exercise the workbook, not the decoder.
  const int first_row = 1 + u8(pick, 2);
  const QByteArray reply = bytes_of(data, size);

  // The page header from the same bytes: three int32, a size of either layout or none.
  const std::vector<double> header = decode_values(reply, ValueKind::Int32, kHeaderRegisters);
  FUZZ_CHECK(header.size() == 3);
  if (const auto from_size = layout_for_size(static_cast<int>(header[2])))
    FUZZ_CHECK(geometry(*from_size).record_bytes == static_cast<int>(header[2]));

  const RecordBlock block = decode_block(layout, reply, count, first_row);
  // The sizes follow the count asked for, even when the reply is empty or cut short.
  FUZZ_CHECK(block.count == count && block.first_row == first_row);
  FUZZ_CHECK(block.values.size() == std::size_t(count) * std::size_t(g.values));
  FUZZ_CHECK(block.checksum_bad.size() == std::size_t(count));
  const QString pattern = QString::fromLatin1(g.pattern);
  for (int r = 0; r < count; ++r) {
    const qsizetype at = 3 + qsizetype(r) * g.record_bytes;
    // checksum_matches gets a bare pointer and a fixed length, so it is called only when the reply
    // holds all the records.
    if (reply.size() >= 3 + qsizetype(count) * g.record_bytes)
      FUZZ_CHECK(block.bad(r) == !checksum_matches(reply.constData() + at, g.record_bytes));
    // A list value is what writing the field with the pattern and reading the
    // text back gives: checked on the first and the last record (the text
    // is slow to make, and every record is decoded alike).
    if (r != 0 && r != count - 1) continue;
    for (int i = 0; i < g.values; ++i) {
      const qsizetype field = at + 4 * i;
      QByteArray bytes = reply.mid(field, 4);
      // Past the end of the reply mid() gives fewer than four bytes. Zeros fill the low end, so 43
      // 7d alone reads as 43 7d 00 00, which is 253.0.
      bytes.append(QByteArray(4 - bytes.size(), '\0'));
      const quint32 bits = qFromBigEndian<quint32>(bytes.constData());
      const double raw = is_integer_field(layout, i) ? double(static_cast<qint32>(bits))
                                                     : double(std::bit_cast<float>(bits));
      const double through_text = parse_leading_number(format_number(raw, pattern));
      const double v = block.value(r, i);
      FUZZ_CHECK(v == through_text || (std::isnan(v) && std::isnan(through_text)));
    }
  }
  // The last row used is first_row + count - 1: 10 records from row 256 end at row 265, which must
  // still fit the list.
  if (count > 0 && first_row + count - 1 <= kMaxListRows) {
    Workbook list;
    list.set_sheet_name(1, QString::fromUtf8(kListSheetName));
    SheetCells cells(list);
    write_record_rows(cells, block);
    for (int r = 0; r < count; ++r)
      for (int i = 0; i < g.values; ++i) {
        const double v = block.value(r, i);
        if (std::isfinite(v))
          FUZZ_CHECK(list.number(1, first_row + r, value_column(layout, i)) == v);
      }
  }
}

void params(const std::uint8_t* data, std::size_t size) {
  using namespace pq::params;
  const QByteArray text = bytes_of(data, size);
  QString error;
  const std::optional<Config> config = parse_config(text, &error);
  if (!config) {
    FUZZ_CHECK(error.startsWith(QStringLiteral("line ")));
    return;
  }
  // The file written from what was read reads back to the same wire values.
  std::vector<ReadValue> values;
  for (const ConfigValue& v : config->values) values.push_back({v.slot, v.value});
  const QByteArray written = format_config(config->identity, values);
  QString again_error;
  const std::optional<Config> again = parse_config(written, &again_error);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->values.size() == config->values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Slots are compared as pointers, so both readings must name the same table entry at the same
    // position. The values are then compared by the slot's wire kind, not as plain doubles.
    FUZZ_CHECK(again->values[i].slot == config->values[i].slot);
    FUZZ_CHECK(same_wire_value(again->values[i].value, config->values[i].value,
                               config->values[i].slot->wire));
  }
  const WritePlan plan = plan_from_config(*config);
  FUZZ_CHECK(plan.writes.size() == config->values.size());
}

}  // namespace pq::fuzz

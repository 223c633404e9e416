#include "link/reply_check.h"

#include "link/codec.h"

namespace pq {

namespace {

constexpr int kRead = 3;
constexpr int kWrite = 16;
constexpr int kExceptionBit = 0x80;
constexpr int kLargestStandardRead = 125;

int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }

}  // namespace

ReplyExpectation expect_reply_to(const QByteArray& request) {
  ReplyExpectation e;
  if (request.size() < 6) return e;
  e.address = u8(request, 0);
  e.function = u8(request, 1);
  if (e.function == kRead) {
    const int count = (u8(request, 4) << 8) | u8(request, 5);
    e.length = 5 + 2 * count;
    if (count <= kLargestStandardRead) e.byte_count = 2 * count;
  } else if (e.function == kWrite) {
    e.length = kWriteReplyLength;
    e.echo = request.mid(2, 4);
  }
  return e;
}

ReplyJudgement judge_reply(const QByteArray& received, const ReplyExpectation& expected) {
  ReplyJudgement j;
  auto mismatch = [&](int length, bool exception) {
    if (!reply_passes_crc(received, length)) return Mismatch::Crc;
    if (u8(received, 0) != expected.address) return Mismatch::Address;
    if (u8(received, 1) != (exception ? expected.function | kExceptionBit : expected.function))
      return Mismatch::Function;
    if (exception) return Mismatch::None;
    if (expected.byte_count >= 0 && u8(received, 2) != expected.byte_count) return Mismatch::Count;
    if (!expected.echo.isEmpty() && received.mid(2, expected.echo.size()) != expected.echo)
      return Mismatch::Echo;
    return Mismatch::None;
  };
  if (received.size() >= 2 && (u8(received, 1) & kExceptionBit)) {
    // An exception is 5 bytes whatever was asked; one for another function,
    // from another address or with a bad CRC is nobody's answer.
    if (received.size() < kExceptionReplyLength) return j;
    j.length = kExceptionReplyLength;
    j.mismatch = mismatch(kExceptionReplyLength, true);
    j.verdict = j.mismatch == Mismatch::None ? Verdict::Exception : Verdict::Bad;
    if (j.verdict == Verdict::Exception) j.exception_code = u8(received, 2);
    return j;
  }
  if (expected.length <= 0 || received.size() < expected.length) return j;
  j.length = expected.length;
  j.mismatch = mismatch(expected.length, false);
  j.verdict = j.mismatch == Mismatch::None ? Verdict::Good : Verdict::Bad;
  return j;
}

}  // namespace pq

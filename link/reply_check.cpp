#include "link/reply_check.h"

#include "link/codec.h"
#include "link/mbap.h"

namespace pq {

namespace {

constexpr int kRead = 3;
constexpr int kWrite = 16;
constexpr int kExceptionBit = 0x80;
constexpr int kLargestStandardRead = 125;
constexpr int kMbapExceptionLength = 3;  // unit id, function, code

int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }

// The checks after the frame's integrity (the CRC, or the MBAP header):
// address, function, and the read's byte count or the write's echo, over the
// frame in RTU form.
Mismatch pdu_mismatch(const QByteArray& frame, const ReplyExpectation& expected, bool exception) {
  if (u8(frame, 0) != expected.address) return Mismatch::Address;
  if (u8(frame, 1) != (exception ? expected.function | kExceptionBit : expected.function))
    return Mismatch::Function;
  if (exception) return Mismatch::None;
  if (expected.byte_count >= 0 && u8(frame, 2) != expected.byte_count) return Mismatch::Count;
  if (!expected.echo.isEmpty() && frame.mid(2, expected.echo.size()) != expected.echo)
    return Mismatch::Echo;
  return Mismatch::None;
}

ReplyJudgement judged(int length, Mismatch mismatch, Verdict good) {
  ReplyJudgement j;
  j.length = length;
  j.mismatch = mismatch;
  j.verdict = mismatch == Mismatch::None ? good : Verdict::Bad;
  return j;
}

ReplyJudgement judge_rtu(const QByteArray& received, const ReplyExpectation& expected) {
  ReplyJudgement j;
  auto mismatch = [&](int length, bool exception) {
    if (!reply_passes_crc(received, length)) return Mismatch::Crc;
    return pdu_mismatch(received, expected, exception);
  };
  if (received.size() >= 2 && (u8(received, 1) & kExceptionBit)) {
    // An exception is 5 bytes whatever was asked; one for another function,
    // from another address or with a bad CRC is nobody's answer.
    if (received.size() < kExceptionReplyLength) return j;
    j = judged(kExceptionReplyLength, mismatch(kExceptionReplyLength, true), Verdict::Exception);
    if (j.verdict == Verdict::Exception) j.exception_code = u8(received, 2);
    return j;
  }
  if (expected.length <= 0 || received.size() < expected.length) return j;
  return judged(expected.length, mismatch(expected.length, false), Verdict::Good);
}

// A header that names this request's unit and function (or its exception),
// protocol 0 and a length that fits: a Modbus TCP gateway's answer.
bool mbap_header_for(const QByteArray& received, const ReplyExpectation& expected) {
  const auto h = mbap_header(received);
  if (!h || received.size() < kMbapHeaderLength + 1) return false;
  return h->protocol == 0 && h->length >= 2 && h->length <= kMbapStandardMaxLength &&
         h->unit == expected.address && (u8(received, 7) & ~kExceptionBit) == expected.function;
}

// The RTU verdict comes at the same byte as ever; a frame refused there for
// its CRC whose bytes are a Modbus TCP header for this request is refused as
// the other framing instead (its last bytes belong to nobody, as after any refusal).
ReplyJudgement judge_on_rtu_line(const QByteArray& received, const ReplyExpectation& expected) {
  const ReplyJudgement j = judge_rtu(received, expected);
  // A frame whose CRC holds is RTU, whatever its bytes read as.
  if (j.verdict != Verdict::Bad || j.mismatch != Mismatch::Crc ||
      !mbap_header_for(received.left(j.length), expected))
    return j;
  return judged(j.length, Mismatch::OtherFraming, Verdict::Good);
}

ReplyExpectation as_rtu(ReplyExpectation expected) {
  expected.framing = Framing::Rtu;
  return expected;
}

// An RTU frame of this request's address and function: whole with a valid
// CRC (refused as the other framing), or still arriving (nothing to say yet).
std::optional<ReplyJudgement> rtu_on_mbap_line(const QByteArray& received,
                                               const ReplyExpectation& expected) {
  const ReplyJudgement rtu = judge_rtu(received, as_rtu(expected));
  if (rtu.verdict == Verdict::Incomplete) {
    if (u8(received, 0) == expected.address &&
        (u8(received, 1) & ~kExceptionBit) == expected.function)
      return ReplyJudgement{};
    return std::nullopt;
  }
  if (rtu.mismatch == Mismatch::Crc) return std::nullopt;
  return judged(rtu.length, Mismatch::OtherFraming, Verdict::Good);
}

ReplyJudgement judge_mbap(const QByteArray& received, const ReplyExpectation& expected) {
  const auto h = mbap_header(received);
  if (!h) return {};
  const int all = static_cast<int>(received.size());
  // The normal reply's length field; a block read may pass the standard's limit.
  const int normal = expected.length > 0 ? expected.length - 2 : 0;
  const bool length_fits = h->length >= 2 && h->length <= qMax(kMbapStandardMaxLength, normal);
  // A header that is not this request's may be no header at all: an RTU
  // write echo of register 0 reads as protocol 0 and length 2.
  if (h->protocol != 0 || !length_fits || h->transaction != expected.transaction) {
    const auto rtu = rtu_on_mbap_line(received, expected);
    if (rtu && rtu->verdict != Verdict::Incomplete) return *rtu;
    if (h->protocol != 0) return rtu ? *rtu : judged(all, Mismatch::Protocol, Verdict::Good);
  }
  if (!length_fits) return judged(all, Mismatch::Length, Verdict::Good);
  const int whole = h->frame_size();
  if (h->transaction != expected.transaction) {
    if (all < whole) return {};  // the frame is taken whole, then dropped or refused
    if (is_earlier_transaction(h->transaction, expected.transaction)) {
      ReplyJudgement late;
      late.verdict = Verdict::Late;
      late.length = whole;
      return late;
    }
    return judged(whole, Mismatch::Transaction, Verdict::Good);
  }
  if (all < kMbapHeaderLength + 1) return {};
  const bool exception = (u8(received, 7) & kExceptionBit) != 0;
  if (h->length != (exception ? kMbapExceptionLength : normal))
    return judged(qMin(all, whole), Mismatch::Length, Verdict::Good);
  if (all < whole) return {};
  const QByteArray frame = received.mid(6, h->length);
  ReplyJudgement j = judged(whole, pdu_mismatch(frame, expected, exception),
                            exception ? Verdict::Exception : Verdict::Good);
  if (j.verdict == Verdict::Exception) j.exception_code = u8(frame, 2);
  return j;
}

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
  return expected.framing == Framing::Mbap ? judge_mbap(received, expected)
                                           : judge_on_rtu_line(received, expected);
}

bool plainly_other_framing(const QByteArray& received, const ReplyExpectation& expected) {
  if (received.isEmpty()) return false;
  if (expected.framing == Framing::Rtu) return mbap_header_for(received, expected);
  const ReplyJudgement rtu = judge_rtu(received, as_rtu(expected));
  return rtu.verdict != Verdict::Incomplete && rtu.mismatch != Mismatch::Crc;
}

}  // namespace pq

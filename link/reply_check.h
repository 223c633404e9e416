// The one verdict on what came back for a request, shared by every line.
// A reply is confirmed against the request that was sent, as strict Modbus
// masters do: CRC, address, function, and the byte count of a standard read
// or the echoed register and count of a write. An exception reply (function
// with bit 7 set, 5 bytes) is recognised as soon as its 5 bytes are there.
// On a Modbus TCP line the header is confirmed first (transaction id,
// protocol id, length, unit id), then the same PDU checks; a whole reply to an
// earlier transaction is late and dropped, and the wait goes on. Bytes that
// are plainly the other framing are refused as such: the line's mode is wrong.
#pragma once

#include <QByteArray>

#include "link/link_types.h"

namespace pq {

// What the request lets us expect of its reply.
struct ReplyExpectation {
  int address = 0;
  int function = 0;
  int length = 0;       // bytes of the normal reply
  int byte_count = -1;  // read: the byte-count byte; -1 when not examined (block reads)
  QByteArray echo;      // write: register and count (request bytes 2-5) echoed back
  Framing framing = Framing::Rtu;
  int transaction = 0;  // Mbap: the transaction id sent
};

// From the request frame itself: a read (3) of n registers answers 5 + 2n
// bytes, a write (16) answers 8. A read of more than 125 registers keeps its
// byte count unexamined: 2n does not fit the byte.
ReplyExpectation expect_reply_to(const QByteArray& request);

enum class Verdict {
  Incomplete,  // not enough bytes yet to judge
  Good,        // the reply to this request
  Exception,   // the instrument refused this request
  Bad,         // not the reply to this request (CRC, address, function, count, echo)
  Late,        // Mbap: a whole reply to an earlier transaction, to be dropped
};

// Why a frame is not the reply to the request, checked in this order (on a
// Modbus TCP line the header's reasons come first and there is no CRC).
enum class Mismatch {
  None,
  Crc,
  Address,
  Function,
  Count,
  Echo,
  Transaction,
  Protocol,
  Length,
  OtherFraming,  // plainly the other framing (ReplyExpectation::framing is not it)
};

struct ReplyJudgement {
  Verdict verdict = Verdict::Incomplete;
  Mismatch mismatch = Mismatch::None;  // Verdict::Bad
  int length = 0;          // bytes that make the judged frame (the rest belongs to nobody)
  int exception_code = 0;  // Verdict::Exception
};

// Judges the bytes received so far, by the expectation's framing.
ReplyJudgement judge_reply(const QByteArray& received, const ReplyExpectation& expected);

// At the time-out: whether what waited is plainly the other framing's frame.
bool plainly_other_framing(const QByteArray& received, const ReplyExpectation& expected);

}  // namespace pq

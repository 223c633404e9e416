// State shared by every request of the program: settings, the state of the
// one outstanding request, and what a read hands back.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pq {

// Connection settings every window uses.
struct LinkSettings {
  int address = 1;  // Modbus device address, one byte
  int port = 1;     // serial port number n of COMn
  int baud = 9600;
};

// How a request goes on the line. RTU: address, PDU, CRC, on a serial port or
// unchanged through a transparent serial-to-network converter. MBAP (Modbus
// TCP): a 7-byte header (transaction id, protocol 0, length, unit id = the
// address) before the PDU and no CRC, to a Modbus TCP gateway.
enum class Framing { Rtu, Mbap };

// "RTU", "Modbus TCP".
const char* framing_name(Framing framing);

// State of the one outstanding request.
enum ReplyState : int { ReplyWaiting = 0, ReplyGood = 1, ReplyBad = 2, ReplyNone = 3 };

// Why a request ended; finer than ReplyState, for traces and link-quality counts.
enum class Outcome {
  Good,
  NoReply,    // nothing came back in time
  BadReply,   // CRC error, parity error, a short reply found at time-out, or a reply
              // that is not the answer to the request (address, function, byte count, echo)
  NotSent,    // refused before anything was sent (address, port, not connected, open failed)
  Skipped,    // the parameter window's failure counter said no
  Stopped,    // the work was stopped (shut-down) before the reply settled
  Exception,  // the instrument refused the request with a Modbus exception reply
};

const char* outcome_name(Outcome outcome);

// The verdict on one attempt of a request, kept for every attempt.
enum class AttemptVerdict {
  Good,
  TimeOut,     // nothing came back in time
  ShortReply,  // part of a reply waited at the time-out (serial line)
  CrcError,
  ParityError,   // the serial port reported it
  WrongAddress,  // a reply with a valid CRC, not from the instrument asked
  WrongFunction,
  WrongCount,  // a read's byte count that does not match the registers asked
  WrongEcho,   // a write's acknowledgement of another register or count
  Exception,   // the instrument refused the request: exception_code says why
  Stopped,     // the wait was given up: the work was stopped
  // Modbus TCP replies refused by their header.
  WrongTransaction,  // a transaction id this line did not just send
  WrongProtocol,     // a protocol id other than 0
  WrongLength,       // a length field that does not fit the request
  // Bytes that are plainly the other framing: the line is set to the wrong mode.
  MbapFrame,  // a Modbus TCP frame where an RTU reply was expected
  RtuFrame,   // an RTU frame with a valid CRC where a Modbus TCP reply was expected
  NotSent,    // the frame could not be written (the line went away)
};

// The framing the bytes of this verdict say the line speaks (Mbap for MbapFrame,
// Rtu for RtuFrame); nothing for any other verdict.
std::optional<Framing> framing_seen(AttemptVerdict verdict);
// "the converter answers in Modbus TCP frames: choose Modbus TCP framing" as
// pqlink says it; empty for a verdict that is not about the framing.
QString wrong_framing_text(AttemptVerdict verdict);

struct AttemptRecord {
  AttemptVerdict verdict = AttemptVerdict::TimeOut;
  int exception_code = 0;  // AttemptVerdict::Exception
};

// "time-out", "CRC error", "wrong address", "exception 2" ...
QString attempt_text(const AttemptRecord& attempt);
// "illegal data address" for exception code 2, as Modbus masters name them.
const char* exception_name(int code);

struct ReadResult {
  Outcome outcome = Outcome::NotSent;
  std::vector<double> values;              // decoded values; the single element 0 on failure
  QByteArray reply;                        // the bytes of the reply as received
  int attempts = 0;                        // attempts really made (0 when nothing was sent)
  int exception_code = 0;                  // Outcome::Exception: the instrument's exception code
  std::vector<AttemptRecord> attempt_log;  // one verdict per attempt made, in order
  bool good() const { return outcome == Outcome::Good; }

  static ReadResult failure(Outcome why, int attempts) {
    ReadResult r;
    r.outcome = why;
    r.values = {0.0};
    r.attempts = attempts;
    return r;
  }
};

}  // namespace pq

/*
 * Puts the link's outcomes, framings, verdicts and exception codes into fixed words, and tells
 * from a verdict which framing the other side really used. The functions keep no state. The
 * switches over enums have no default case, which lets a compiler warn about an enumerator that
 * was added but not named here; the return after each switch catches whatever no case matched.
 */
#include "link/link_types.h"

namespace pq {

// Returns a string literal: it stays valid for the whole run and is not to be freed.
const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Good:
      return "good";
    case Outcome::NoReply:
      return "no reply";
    case Outcome::BadReply:
      return "bad reply";
    case Outcome::NotSent:
      return "not sent";
    case Outcome::Skipped:
      return "skipped";
    case Outcome::Stopped:
      return "stopped";
    case Outcome::Exception:
      return "exception";
  }
  return "?";
}

const char* framing_name(Framing framing) {
  return framing == Framing::Mbap ? "Modbus TCP" : "RTU";
}

// Tells the framing the reply came in, not the one that was asked for. Other verdicts, good or
// bad, say nothing about it and give an empty optional.
std::optional<Framing> framing_seen(AttemptVerdict verdict) {
  if (verdict == AttemptVerdict::MbapFrame) return Framing::Mbap;
  if (verdict == AttemptVerdict::RtuFrame) return Framing::Rtu;
  return std::nullopt;
}

QString wrong_framing_text(AttemptVerdict verdict) {
  const auto seen = framing_seen(verdict);
  // An empty text means that the framing is not what went wrong, so the caller has no advice to
  // show.
  if (!seen) return {};
  if (*seen == Framing::Mbap)
    return QStringLiteral(
        "the reply is a Modbus TCP (MBAP) frame: the gateway works in Modbus TCP mode; "
        "choose --framing mbap (usually port 502)");
  return QStringLiteral(
      "the reply is an RTU frame with its CRC: the converter works in transparent mode; "
      "choose --framing rtu");
}

// Codes without a case, such as 0, 7 or 9, share one fallback text, so show the number too where
// they must be told apart.
const char* exception_name(int code) {
  switch (code) {
    case 1:
      return "illegal function";
    case 2:
      return "illegal data address";
    case 3:
      return "illegal data value";
    case 4:
      return "server device failure";
    case 5:
      return "acknowledge";
    case 6:
      return "server device busy";
    case 8:
      return "memory parity error";
    case 10:
      return "gateway path unavailable";
    case 11:
      return "gateway target failed to respond";
  }
  return "unknown exception";
}

// LinkCounters::reason_key() makes its counter names from these words, so rewording a refusal here
// also renames a line that scripts read.
QString attempt_text(const AttemptRecord& attempt) {
  switch (attempt.verdict) {
    case AttemptVerdict::Good:
      return QStringLiteral("good");
    case AttemptVerdict::TimeOut:
      return QStringLiteral("time-out");
    case AttemptVerdict::ShortReply:
      return QStringLiteral("short reply");
    case AttemptVerdict::CrcError:
      return QStringLiteral("CRC error");
    case AttemptVerdict::ParityError:
      return QStringLiteral("parity error");
    case AttemptVerdict::WrongAddress:
      return QStringLiteral("wrong address");
    case AttemptVerdict::WrongFunction:
      return QStringLiteral("wrong function");
    case AttemptVerdict::WrongCount:
      return QStringLiteral("wrong count");
    case AttemptVerdict::WrongEcho:
      return QStringLiteral("wrong echo");
    case AttemptVerdict::Exception:
      // Keeps the code itself, also one that exception_name() has no name for: code 7 gives
      // "exception 7".
      return QStringLiteral("exception %1").arg(attempt.exception_code);
    case AttemptVerdict::Stopped:
      return QStringLiteral("stopped");
    case AttemptVerdict::WrongTransaction:
      return QStringLiteral("wrong transaction id");
    case AttemptVerdict::WrongProtocol:
      return QStringLiteral("wrong protocol id");
    case AttemptVerdict::WrongLength:
      return QStringLiteral("wrong length");
    case AttemptVerdict::MbapFrame:
      return QStringLiteral("Modbus TCP frame");
    case AttemptVerdict::RtuFrame:
      return QStringLiteral("RTU frame");
    case AttemptVerdict::NotSent:
      return QStringLiteral("not sent");
  }
  return QStringLiteral("?");
}

}  // namespace pq

#include "link/link_types.h"

namespace pq {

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
      return QStringLiteral("exception %1").arg(attempt.exception_code);
    case AttemptVerdict::Stopped:
      return QStringLiteral("stopped");
  }
  return QStringLiteral("?");
}

}  // namespace pq

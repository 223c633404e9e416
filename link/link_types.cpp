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
  }
  return "?";
}

}  // namespace pq

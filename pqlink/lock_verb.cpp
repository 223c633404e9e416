// pqlink lock PAGEWORD: writes the page word (0, 1, 0x80000000, 0x40000000 ...).
#include "pqlink/verb.h"

namespace pq {

int verb_lock(VerbCall& call) {
  RequestCycle& link = *call.link;
  const QStringList& args = call.args;
  QTextStream& err = call.err;
  if (args.size() != 1) throw UsageError(QStringLiteral("lock PAGEWORD"));
  const std::int64_t word = parse_integer(args[0], "PAGEWORD");
  if (word < INT32_MIN || word > UINT32_MAX)
    throw UsageError(QStringLiteral("PAGEWORD must fit 32 bits"));
  // The range takes signed and unsigned spellings of the same 32 bits: -1 and 0xFFFFFFFF both
  // arrive as -1, and 0x80000000 (2147483648) becomes -2147483648. The casts keep the bit pattern.
  if (!link.lock_set(static_cast<std::int32_t>(static_cast<std::uint32_t>(word)))) {
    err << "pqlink: lock failed: " << failure_text(link) << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq

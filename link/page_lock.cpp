/*
 * Sends the page word, then reads back which page the instrument reports, and turns the first step
 * that fails into a message for the user. The read is skipped when the lock fails.
 */
#include "link/page_lock.h"

#include <QCoreApplication>

namespace pq {

QString page_position_message(const ReadResult& info, const QString& failure_suffix) {
  // A failed read carries the single value 0, so values[1] exists only once both tests pass.
  if (!info.good() || info.values.size() < 2)
    return QCoreApplication::translate("pq::link", "召测页面信息失败！") + failure_suffix;
  // Only the low byte counts: 259 (0x0103) reports page 3, while 256 passes as position 0.
  const int position = static_cast<int>(info.values[1]) & 255;
  if (position == 0) return {};
  return QCoreApplication::translate("pq::link", "页面位置为第%1页，请重新定位！").arg(position);
}

QString framing_hint(const std::vector<AttemptRecord>& attempts) {
  // A request that was never sent leaves no attempts, and back() needs at least one.
  if (attempts.empty()) return {};
  const auto seen = framing_seen(attempts.back().verdict);
  if (!seen) return {};
  if (*seen == Framing::Mbap)
    return QCoreApplication::translate(
        "pq::link", "网关可能工作在Modbus TCP模式，请将协议选为“Modbus TCP”（端口通常为502）。");
  return QCoreApplication::translate("pq::link",
                                     "转换器可能工作在透传模式，请将协议选为“RTU透传”。");
}

PageCheck lock_and_check_page(RequestCycle& link, std::int32_t page_word,
                              const QString& failure_suffix) {
  if (!link.lock_set(page_word)) {
    // A reply in the other framing says what to change, not only that it failed.
    const QString hint = framing_hint(link.last_attempts());
    return {false, QCoreApplication::translate("pq::link", "锁定0页数据失败！") +
                       (hint.isEmpty() ? QString() : u'\n' + hint)};
  }
  const ReadResult info = link.TX(0, ValueKind::Int16, 2);
  const QString message = page_position_message(info, failure_suffix);
  return {message.isEmpty(), message};
}

}  // namespace pq

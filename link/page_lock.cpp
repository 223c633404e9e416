#include "link/page_lock.h"

namespace pq {

QString page_position_message(const ReadResult& info, const QString& failure_suffix) {
  if (!info.good() || info.values.size() < 2)
    return QStringLiteral("召测页面信息失败！") + failure_suffix;
  const int position = static_cast<int>(info.values[1]) & 255;
  if (position == 0) return {};
  return QStringLiteral("页面位置为第") + QString::number(position) +
         QStringLiteral("页，请重新定位！");
}

PageCheck lock_and_check_page(RequestCycle& link, std::int32_t page_word,
                              const QString& failure_suffix) {
  if (!link.lock_set(page_word)) return {false, QStringLiteral("锁定0页数据失败！")};
  const ReadResult info = link.TX(0, ValueKind::Int16, 2);
  const QString message = page_position_message(info, failure_suffix);
  return {message.isEmpty(), message};
}

}  // namespace pq

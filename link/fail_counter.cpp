/*
 * Gates writes on the failure count; a yes leaves it unchanged, so each write asks again until it
 * moves.
 */
#include "link/fail_counter.h"

#include <QCoreApplication>

namespace pq {

bool FailCounter::allow_write() {
  if (count_ == -1) return false;
  if (count_ % 6 == 5) {
    const QString question =
        QCoreApplication::translate("pq::link", "通讯失败：%1次,继续吗？").arg(count_);
    if (!prompter_.confirm(question)) {
      count_ = -1;
      return false;
    }
  }
  return true;
}

}  // namespace pq

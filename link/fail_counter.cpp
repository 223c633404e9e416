#include "link/fail_counter.h"

namespace pq {

bool FailCounter::allow_write() {
  if (count_ == -1) return false;
  if (count_ % 6 == 5) {
    const QString question =
        QStringLiteral("通讯失败：") + QString::number(count_) + QStringLiteral("次,继续吗？");
    if (!prompter_.confirm(question)) {
      count_ = -1;
      return false;
    }
  }
  return true;
}

}  // namespace pq

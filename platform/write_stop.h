// Asked by a writer between rows: true ends the write there. The file being
// written is dropped and the target stays as it was.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>

namespace pq {

using WriteStop = std::function<bool()>;

// The reason a write ended by its WriteStop gives.
inline QString write_stopped_message(const QString& path) {
  return QCoreApplication::translate("pq::platform", "无法写入文件 %1：导出已停止").arg(path);
}

}  // namespace pq

#include "platform/system/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pq {

SingleInstance::SingleInstance(const QString& lock_path) : path_(lock_path), lock_(lock_path) {
  // A running copy keeps its lock however long it runs: only a lock whose
  // process is gone counts as stale, never an old one.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
  if (lock_.isLocked()) return true;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  return lock_.tryLock(0);
}

bool SingleInstance::held() const { return lock_.isLocked(); }

void SingleInstance::release() { lock_.unlock(); }

QString SingleInstance::default_lock_path() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return QDir(folder).filePath(QStringLiteral("pqdesk.lock"));
}

}  // namespace pq

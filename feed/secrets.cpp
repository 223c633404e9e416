/*
 * Reads a credential from a file or the environment, looking at the file's permissions before
 * opening it.
 */
#include "feed/secrets.h"

#include <QFile>
#include <QFileInfo>

namespace pq::feed {

bool read_secret_file(const QString& path, QByteArray* secret, QString* why) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    *why = QStringLiteral("%1: no such file").arg(path);
    return false;
  }
  const auto shared = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  // Mode 0640 is turned down through ReadGroup, while 0600 passes.
  if (info.permissions() & shared) {
    *why = QStringLiteral("%1 can be read by others; refused (chmod 600 %1)").arg(path);
    return false;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("%1: %2").arg(path, f.errorString());
    return false;
  }
  // readLine keeps the line ending, so "abc\r\n" is chopped to "abc"; spaces stay, as they may
  // belong to the secret.
  QByteArray first = f.readLine(4096);
  while (first.endsWith('\n') || first.endsWith('\r')) first.chop(1);
  if (first.isEmpty()) {
    *why = QStringLiteral("%1 is empty").arg(path);
    return false;
  }
  *secret = first;
  return true;
}

QByteArray secret_from_environment(const char* name) { return qgetenv(name); }

}  // namespace pq::feed

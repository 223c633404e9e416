/*
 * Edits the settings the kernel already holds for a descriptor and writes them back, so flags not
 * named here keep their values. The lock-file function only works out a path; creating and holding
 * the lock is left to the caller.
 */
#include "link/serial_line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace pq {

// termios2 takes any baud rate, standard or typed.
bool apply_serial_line_settings(int fd, int baud, QString* error) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) {
    *error = QStringLiteral("cannot read the line settings: %1").arg(std::strerror(errno));
    return false;
  }
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD);
  t.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER;
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(baud);
  // The input rate has a CBAUD field of its own, IBSHIFT bits higher; BOTHER there makes the
  // kernel take c_ispeed as given.
  t.c_cflag &= ~(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &t) != 0) {
    *error = QStringLiteral("cannot set %1,n,8,1: %2").arg(baud).arg(std::strerror(errno));
    return false;
  }
  return true;
}

QString serial_lock_file_path(const QString& device) {
  // Resolving symlinks gives a port one lock name whatever alias was asked for: /dev/pts/3 ends as
  // LCK..pts_3. A missing device resolves to empty and keeps the path given.
  QString name = QFileInfo(device).canonicalFilePath();
  if (name.isEmpty()) name = device;
  if (name.startsWith(QLatin1String("/dev/"))) name = name.mid(5);
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
    const QFileInfo info(QString::fromLatin1(folder));
    if (info.isDir() && info.isWritable())
      return QString::fromLatin1(folder) + QStringLiteral("/LCK..") + name;
  }
  return {};
}

}  // namespace pq

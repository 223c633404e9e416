/*
 * Recognises an open refused for lack of permission and words the remedy for the named user, once
 * for the link's report and once for a message box.
 */
#include "link/port_access.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>

namespace pq {

bool is_access_denied(int error_number) { return error_number == EACCES || error_number == EPERM; }

QString port_denied_reason(const QString& user) {
  return QStringLiteral(
             "permission denied; add %1 to the group dialout (sudo usermod -aG dialout %1) "
             "and log in again")
      .arg(user);
}

QString port_denied_message(const QString& device, const QString& user) {
  // The two-argument arg() fills both markers in one pass, so a % in the device name is not
  // replaced again.
  return QCoreApplication::translate("pq::link",
                                     "没有权限打开串口 %1！请将用户 %2 加入 dialout 组"
                                     "（sudo usermod -aG dialout %2），注销并重新登录后再试。")
      .arg(device, user);
}

QString current_user_name() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name);
  const QString user = qEnvironmentVariable("USER");
  // The shell expands a literal $USER, so the suggested command still works without a name.
  return user.isEmpty() ? QStringLiteral("$USER") : user;
}

}  // namespace pq

/*
 * Moves the feed's settings between the workbook's rows and FeedSettings, and turns them into a
 * target with its secret, which is read only at that point and never written back.
 */
#include "feed/feed_settings.h"

#include <QCoreApplication>
#include <QSysInfo>

#include "feed/secrets.h"

namespace pq::feed {

FeedSettings read_feed_settings(const Workbook& book) {
  FeedSettings s;
  // Only the text 1 turns the feed on; an empty cell or anything else leaves it off.
  s.on = book.text(1, kRowFeedOn, 1).trimmed() == QLatin1String("1");
  s.url = book.text(1, kRowFeedUrl, 1).trimmed();
  s.database = book.text(1, kRowFeedDatabase, 1).trimmed();
  s.station = book.text(1, kRowFeedStation, 1).trimmed();
  s.user = book.text(1, kRowFeedUser, 1).trimmed();
  s.secret_file = book.text(1, kRowFeedSecretFile, 1).trimmed();
  return s;
}

void write_feed_settings(Workbook& book, const FeedSettings& s) {
  book.set_text(1, kRowFeedOn, 1, s.on ? QStringLiteral("1") : QStringLiteral("0"));
  book.set_text(1, kRowFeedUrl, 1, s.url);
  book.set_text(1, kRowFeedDatabase, 1, s.database);
  book.set_text(1, kRowFeedStation, 1, s.station);
  book.set_text(1, kRowFeedUser, 1, s.user);
  book.set_text(1, kRowFeedSecretFile, 1, s.secret_file);
}

// Checks address, database and secret in that order and stops at the first failure. The target may
// be partly filled by then, so it counts only when true is returned. Whether the feed is switched
// on is for the caller to check.
bool feed_target(const FeedSettings& s, Target* target, QString* station, QString* why) {
  QString url_why;
  if (!parse_target_url(s.url, &target->url, &url_why)) {
    *why = QCoreApplication::translate("pq::feed",
                                       "地址应为 http:// 或 https:// 开头的网址，且不含密码");
    return false;
  }
  if (s.database.isEmpty()) {
    *why = QCoreApplication::translate("pq::feed", "请填写数据库名称");
    return false;
  }
  target->db = s.database;
  target->user = s.user;
  QByteArray secret;
  // A named file decides alone: if it cannot be read, the environment is not tried instead.
  if (!s.secret_file.isEmpty()) {
    QString file_why;
    if (!read_secret_file(s.secret_file, &secret, &file_why)) {
      *why = QCoreApplication::translate("pq::feed", "密钥文件不可用：%1").arg(file_why);
      return false;
    }
  } else {
    secret = secret_from_environment(s.user.isEmpty() ? kTokenVariable : kPasswordVariable);
  }
  // Without a user the secret is a token and may be empty; with a user it is a password and must
  // not be.
  if (s.user.isEmpty()) {
    target->token = secret;
  } else if (secret.isEmpty()) {
    *why =
        QCoreApplication::translate("pq::feed", "用户 %1 没有密码：请指定密钥文件或设置环境变量 %2")
            .arg(s.user, QLatin1String(kPasswordVariable));
    return false;
  } else {
    target->password = secret;
  }
  *station = s.station.isEmpty() ? QSysInfo::machineHostName() : s.station;
  return true;
}

}  // namespace pq::feed

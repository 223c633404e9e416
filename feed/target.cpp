/*
 * Turns the URL a user gave into the one points are posted to and into the name the marks are kept
 * under. identity starts from write_url, so both agree on the path.
 */
#include "feed/target.h"

#include <QUrlQuery>

namespace pq::feed {

QUrl Target::write_url(const QString& precision) const {
  QUrl u = url;
  QString path = u.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  // An empty path, "/" and "/write/" all end up as "/write", and so share one identity.
  if (!path.endsWith(QLatin1String("/write"))) path += QStringLiteral("/write");
  u.setPath(path);
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("db"), db);
  q.addQueryItem(QStringLiteral("precision"), precision);
  u.setQuery(q);
  u.setUserInfo(QString());
  return u;
}

QString Target::identity() const {
  QUrl u = write_url();
  u.setQuery(QString());
  // Spells out the default port, so a URL with or without it finds the same marks instead of
  // pushing its runs again from the start.
  if (u.port() < 0) u.setPort(u.scheme() == QLatin1String("https") ? 443 : 80);
  return QStringLiteral("influx %1 db=%2").arg(u.toString(QUrl::FullyEncoded), db);
}

bool parse_target_url(const QString& text, QUrl* url, QString* why) {
  const QUrl u(text, QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty() ||
      (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) {
    *why = QStringLiteral("--influx wants an http:// or https:// URL");
    return false;
  }
  if (!u.password().isEmpty()) {
    *why = QStringLiteral(
        "--influx: no password in the URL; give it in a file (--password-file) or the "
        "environment (PQLINK_INFLUX_PASSWORD)");
    return false;
  }
  *url = u;
  return true;
}

}  // namespace pq::feed

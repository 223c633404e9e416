// Where a feed writes: the server's URL, the database, the credentials and
// the CA a plant's own server certificate is checked against. Credentials
// are held here only; nothing that prints or stores a target sees them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace pq::feed {

struct Target {
  QUrl url;  // http(s)://host[:port][/path]; /write is added unless there
  QString db;
  QString user;         // with a password: HTTP basic authentication
  QByteArray password;  // never printed, never stored
  QByteArray token;     // "Authorization: Token ..." (InfluxDB 2.x), never printed
  QString ca_file;      // PEM certificates trusted besides the system's

  // The URL the points are posted to, with db and precision (ms, or u for
  // a batch with polls that share a millisecond).
  QUrl write_url(const QString& precision = QStringLiteral("ms")) const;
  // The target as the journal's marks name it: scheme, host, port, path and
  // database; no user, no secret.
  QString identity() const;
};

// Reads a URL given by the user: false with *why (a line of pqlink's) when
// it is not http(s) or carries a password (secrets go through a file or the
// environment, never a command line).
bool parse_target_url(const QString& text, QUrl* url, QString* why);

}  // namespace pq::feed

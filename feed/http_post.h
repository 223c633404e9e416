// A blocking HTTP/1.1 client for one server: POSTs on a kept-alive
// connection (TLS with the server's certificate and host name checked),
// used from any thread without an event loop: the feed's own thread in
// pqdesk, pqlink's main one.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <memory>

class QSslSocket;

namespace pq::feed {

struct HttpReply {
  int status = 0;  // 0: no answer (see error)
  QByteArray body;
  QString error;         // why there was no answer
  bool refused = false;  // no answer that trying again can change (a certificate refused)
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class HttpPost {
 public:
  HttpPost();
  ~HttpPost();
  HttpPost(const HttpPost&) = delete;
  HttpPost& operator=(const HttpPost&) = delete;

  // PEM certificates trusted besides the system's; false with *why when the
  // file holds none.
  bool add_ca_file(const QString& path, QString* why);

  HttpReply post(const QUrl& url, const HttpHeaders& headers, const QByteArray& body,
                 int timeout_ms = 30000);

 private:
  bool connect_to(const QUrl& url, int timeout_ms, HttpReply* reply);
  bool exchange(const QByteArray& request, int timeout_ms, HttpReply* reply);
  void drop();

  QSslConfiguration tls_;
  std::unique_ptr<QSslSocket> socket_;
  QString connected_to_;  // scheme://host:port of the open connection
};

}  // namespace pq::feed

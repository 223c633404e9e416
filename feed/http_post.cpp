/*
 * Sends one POST at a time over a socket kept between calls and hands back the parsed reply. The
 * request is built whole, the socket is reused or replaced to suit the URL, and the reply's body
 * is read by whichever framing its head announces. socket_ and connected_to_ are shared state that
 * drop clears together, so a null socket_ means the next connection is a fresh one. Failures come
 * back as status 0 with the reason in error.
 */
#include "feed/http_post.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QSslSocket>
#include <algorithm>

namespace pq::feed {

HttpPost::HttpPost() : tls_(QSslConfiguration::defaultConfiguration()) {}

HttpPost::~HttpPost() { drop(); }

bool HttpPost::add_ca_file(const QString& path, QString* why) {
  const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem);
  if (certs.isEmpty()) {
    *why = QStringLiteral("--ca %1: no PEM certificate in it").arg(path);
    return false;
  }
  // Changes tls_ only, which is copied into a socket before it connects: the certificates count
  // from the next new connection on.
  tls_.addCaCertificates(certs);
  return true;
}

void HttpPost::drop() {
  // abort closes at once and throws away unsent data, so nothing of a failed request lingers.
  if (socket_) socket_->abort();
  socket_.reset();
  connected_to_.clear();
}

bool HttpPost::connect_to(const QUrl& url, int timeout_ms, HttpReply* reply) {
  const bool https = url.scheme() == QLatin1String("https");
  const int port = url.port(https ? 443 : 80);
  const QString key = QStringLiteral("%1://%2:%3").arg(url.scheme(), url.host()).arg(port);
  // The state is the last one Qt noticed. Without an event loop, a close by the server can go
  // unseen until the next read or write, so passing here does not prove the connection still
  // works.
  if (socket_ && connected_to_ == key && socket_->state() == QAbstractSocket::ConnectedState)
    return true;
  drop();
  socket_ = std::make_unique<QSslSocket>();
  socket_->setProxy(QNetworkProxy::NoProxy);
  if (https) {
    socket_->setSslConfiguration(tls_);
    socket_->connectToHostEncrypted(url.host(), static_cast<quint16>(port));
    if (!socket_->waitForEncrypted(timeout_ms)) {
      const auto errors = socket_->sslHandshakeErrors();
      reply->error = errors.isEmpty() ? socket_->errorString() : errors.first().errorString();
      // A certificate that does not hold will not hold on the next try either.
      reply->refused = !errors.isEmpty();
      drop();
      return false;
    }
  } else {
    socket_->connectToHost(url.host(), static_cast<quint16>(port));
    if (!socket_->waitForConnected(timeout_ms)) {
      reply->error = socket_->errorString();
      drop();
      return false;
    }
  }
  // Set only after success; the failing paths go through drop, which leaves the key empty.
  connected_to_ = key;
  return true;
}

namespace {

// Header `name` of a response head (lower-case name), trimmed.
QByteArray header(const QByteArray& head, const QByteArray& name) {
  for (const QByteArray& line : head.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

}  // namespace

bool HttpPost::exchange(const QByteArray& request, int timeout_ms, HttpReply* reply) {
  const QDeadlineTimer deadline(timeout_ms);
  // One deadline covers writing and reading, so each wait gets what remains of it rather than the
  // full timeout.
  const auto left = [&] { return static_cast<int>(std::max<qint64>(1, deadline.remainingTime())); };
  socket_->write(request);
  while (socket_->bytesToWrite() > 0)
    if (!socket_->waitForBytesWritten(left())) {
      reply->error = socket_->errorString();
      return false;
    }
  QByteArray buf;  // what came and is not taken yet
  // Waits only when nothing is buffered yet; false means the wait timed out or the connection
  // ended.
  const auto more = [&] {
    if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(left())) return false;
    buf += socket_->readAll();
    return true;
  };
  const auto cut = [&] {
    reply->error = QStringLiteral("reply cut short");
    return false;
  };
  qsizetype head_end;
  // Until the head is complete, status stays 0, which lets post try once more on a reused
  // connection.
  while ((head_end = buf.indexOf("\r\n\r\n")) < 0)
    if (!more()) {
      if (!buf.isEmpty()) return cut();
      reply->error = socket_->errorString();
      return false;
    }
  const QByteArray head = buf.left(head_end);
  buf.remove(0, head_end + 4);
  const QList<QByteArray> status_line = head.left(head.indexOf('\r')).split(' ');
  reply->status = status_line.size() > 1 ? status_line[1].toInt() : 0;
  if (reply->status == 0) {
    reply->error = QStringLiteral("not an HTTP reply");
    return false;
  }
  const QByteArray length = header(head, "content-length");
  if (header(head, "transfer-encoding").toLower().contains("chunked")) {
    for (;;) {
      qsizetype eol;
      while ((eol = buf.indexOf("\r\n")) < 0)
        if (!more()) return cut();
      const qsizetype size = buf.left(eol).toLongLong(nullptr, 16);
      // For the chunk "5\r\nhello\r\n", eol is 1 and size 5, so 10 bytes must be there: the body
      // takes 5 from offset 3 and all 10 are removed. The chunk of size 0 ends the loop.
      while (buf.size() < eol + 2 + size + 2)
        if (!more()) return cut();
      reply->body += buf.mid(eol + 2, size);
      buf.remove(0, eol + 2 + size + 2);
      if (size == 0) break;
    }
  } else if (!length.isEmpty()) {
    const qsizetype n = length.toLongLong();
    while (buf.size() < n)
      if (!more()) return cut();
    reply->body = buf.left(n);
  } else if (reply->status != 204 && reply->status != 304) {
    // Till the server closes.
    while (socket_->waitForReadyRead(left())) buf += socket_->readAll();
    reply->body = buf;
    // The close marked the end of the body, so this socket cannot carry another request.
    drop();
    return true;
  }
  if (header(head, "connection").toLower() == "close") drop();
  return true;
}

HttpReply HttpPost::post(const QUrl& url, const HttpHeaders& headers, const QByteArray& body,
                         int timeout_ms) {
  HttpReply reply;
  const bool https = url.scheme() == QLatin1String("https");
  const int port = url.port(https ? 443 : 80);
  // Without scheme and authority the URL leaves path and query, the form a request line wants.
  QByteArray request =
      "POST " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
      " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' + QByteArray::number(port) +
      "\r\nUser-Agent: pqdesk-feed\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  request += "\r\n";
  request += body;
  // A kept-alive connection the server closed meanwhile fails at once: one
  // more try on a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Noted before connect_to, since socket_ is set whenever that succeeds.
    const bool reused = socket_ != nullptr;
    reply = HttpReply();
    if (!connect_to(url, timeout_ms, &reply)) return reply;
    if (exchange(request, timeout_ms, &reply)) return reply;
    drop();
    // Once a status has arrived the server has begun to answer, so the request is not repeated.
    if (!reused || reply.status != 0) break;
  }
  // A reply cut short after its status line counts as no answer, so the status read from it is
  // cleared.
  reply.status = 0;
  return reply;
}

}  // namespace pq::feed

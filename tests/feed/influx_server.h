// A real InfluxDB 1.x (Debian's influxd) for a test: a scratch config and
// data folder, loopback ports of its own, started and stopped at will, read
// back through its HTTP /query with Qt's own HTTP client.
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace pq::test {

// Runs a private influxd as a child process and reads it back over HTTP. The constructor picks the
// ports and writes the config, start() launches the program and waits for its log to say it
// listens, and query() posts a statement and unpacks the JSON, with row() and count() on top.
// Folder, config and ports belong to the object while the process comes and goes, so start() after
// stop() serves the same data at the same URL. influxd_program() returns an empty string when
// nothing is installed, which the tests use to skip.
inline QString influxd_program() {
  return QStandardPaths::findExecutable(QStringLiteral("influxd"));
}

// A loopback port nobody listens on now.
inline quint16 free_port() {
  // Port 0 lets the system choose a free port. The socket closes on return, which leaves the port
  // for influxd to bind.
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

class InfluxServer {
 public:
  // `cert`/`key`: PEM files for https, none for http.
  explicit InfluxServer(QString cert = {}, QString key = {})
      : http_port_(free_port()), rpc_port_(free_port()), cert_(cert), key_(key) {
    QFile f(dir_.filePath(QStringLiteral("influxdb.conf")));
    f.open(QIODevice::WriteOnly);
    const QString d = dir_.path();
    // Each arg() fills the lowest marker left, in all its places: %1 the RPC port, %2 the folder,
    // %3 the HTTP port.
    f.write(QStringLiteral("reporting-enabled = false\n"
                           "bind-address = \"127.0.0.1:%1\"\n"
                           "[meta]\n  dir = \"%2/meta\"\n"
                           "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n"
                           "  query-log-enabled = false\n"
                           "[monitor]\n  store-enabled = false\n"
                           "[continuous_queries]\n  enabled = false\n"
                           "[http]\n  bind-address = \"127.0.0.1:%3\"\n  log-enabled = false\n")
                .arg(rpc_port_)
                .arg(d)
                .arg(http_port_)
                .toUtf8());
    // The text above ends inside [http], so these lines still belong to that section; a section
    // added between them would take them over.
    if (!cert.isEmpty())
      f.write(QStringLiteral("  https-enabled = true\n  https-certificate = \"%1\"\n"
                             "  https-private-key = \"%2\"\n")
                  .arg(cert, key)
                  .toUtf8());
  }
  ~InfluxServer() { stop(); }

  // Starts it and waits until it says it listens; false when it did not.
  bool start() {
    process_ = std::make_unique<QProcess>();
    // One stream to search, whether influxd logs to stdout or stderr.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(influxd_program(),
                    {QStringLiteral("-config"), dir_.filePath(QStringLiteral("influxdb.conf"))});
    if (!process_->waitForStarted(10000)) return false;
    QByteArray said;
    while (!said.contains("Listening on HTTP")) {
      if (!process_->waitForReadyRead(30000)) return false;
      // Gathered, as the words looked for may be split between two reads. The 30 s limit is for
      // each silence, not for the whole start.
      said += process_->readAll();
    }
    return true;
  }
  void stop() {
    if (!process_) return;
    // SIGTERM first, so influxd can close its files and a later start() finds the data; it is
    // killed only after 30 s. Once reset, a second stop() does nothing.
    process_->terminate();
    if (!process_->waitForFinished(30000)) process_->kill();
    process_->waitForFinished(5000);
    process_.reset();
  }

  QString url() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(cert_.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(http_port_);
  }
  quint16 port() const { return http_port_; }
  qint64 pid() const { return process_ ? process_->processId() : 0; }

  // POST /query?q=...; the first statement's result (empty on failure).
  QJsonObject query(const QString& q, const QString& db = {}, const QString& ca = {}) {
    QUrl u(url() + QStringLiteral("/query"));
    QUrlQuery params;
    if (!db.isEmpty()) params.addQueryItem(QStringLiteral("db"), db);
    params.addQueryItem(QStringLiteral("q"), q);
    u.setQuery(params);
    QNetworkAccessManager nam;
    QNetworkRequest request(u);
    if (!ca.isEmpty()) {
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      // Adds to the system's certificates, for this request only.
      tls.addCaCertificates(ca);
      request.setSslConfiguration(tls);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = nam.post(request, QByteArray());
    // post() returns at once, so a local event loop runs until the reply is finished or 30 s have
    // passed.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // A reply that is not JSON parses to an empty object, and a missing level below gives an empty
    // value, so failure comes back as an empty result.
    const QJsonObject all = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return all.value(QLatin1String("results")).toArray().at(0).toObject();
  }
  // The single row's values of a query such as "SELECT count(x) FROM m".
  QJsonArray row(const QString& q, const QString& db, int index = 0) {
    // From {"series":[{"values":[[0,299]]}]} row 0 is [0,299]: the time, then the count.
    return query(q, db)
        .value(QLatin1String("series"))
        .toArray()
        .at(0)
        .toObject()
        .value(QLatin1String("values"))
        .toArray()
        .at(index)
        .toArray();
  }
  qint64 count(const QString& field, const QString& measurement, const QString& db) {
    // Gives 0 while the measurement does not exist yet, so a test can poll this until points
    // arrive.
    return row(QStringLiteral("SELECT count(\"%1\") FROM \"%2\"").arg(field, measurement), db)
        .at(1)
        .toInteger(0);
  }

 private:
  // Holds config and data. It is removed with the object, after the destructor's stop() has ended
  // the process writing there.
  QTemporaryDir dir_;
  quint16 http_port_, rpc_port_;
  QString cert_, key_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace pq::test

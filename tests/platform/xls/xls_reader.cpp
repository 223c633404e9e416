/*
 * Runs a Python script on a workbook file and turns the JSON it prints into an XlsDump;
 * separately, CellDigest hashes expected cells so that a large sheet can be compared by one
 * string. The digest is a single running SHA-256, so cells must be added in the order the script
 * visits them, and the byte layout here must match the script's.
 */
#include "xls_reader.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <cstring>

namespace pq::test {

XlsDump read_xls(const QString& path, bool digest) {
  XlsDump dump;
  QProcess p;
  QStringList args{QStringLiteral(PQ_XLS_DUMP_SCRIPT), path};
  if (digest) args << QStringLiteral("--digest");
  p.start(QStringLiteral("/usr/bin/python3"), args);
  // Waits up to ten minutes. A script that cannot start, times out, crashes or returns a nonzero
  // code ends here, with ok still false.
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    dump.error = QStringLiteral("xlrd failed: ") + QString::fromUtf8(p.readAllStandardError());
    return dump;
  }
  // After a successful exit, anything on stderr is a warning, not a failure.
  dump.warnings = QString::fromUtf8(p.readAllStandardError()).trimmed();
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &perr);
  if (perr.error != QJsonParseError::NoError) {
    dump.error = QStringLiteral("bad reader output: ") + perr.errorString();
    return dump;
  }
  const QJsonObject root = doc.object();
  dump.fat_sectors = root.value(QStringLiteral("fat_sectors")).toInt();
  dump.difat_sectors = root.value(QStringLiteral("difat_sectors")).toInt();
  for (const QJsonValue& sv : root.value(QStringLiteral("sheets")).toArray()) {
    const QJsonObject so = sv.toObject();
    XlsSheet s;
    s.name = so.value(QStringLiteral("name")).toString();
    s.nrows = so.value(QStringLiteral("nrows")).toInt();
    s.ncols = so.value(QStringLiteral("ncols")).toInt();
    s.count = so.value(QStringLiteral("count")).toInt();
    s.sha256 = so.value(QStringLiteral("sha256")).toString();
    for (const QJsonValue& cv : so.value(QStringLiteral("cells")).toArray()) {
      // A cell is an array: row, column, kind, value, format.
      const QJsonArray a = cv.toArray();
      XlsCell c;
      c.row = a.at(0).toInt();
      c.col = a.at(1).toInt();
      c.kind = a.at(2).toString();
      c.value = c.kind == QLatin1String("number") ? QVariant(a.at(3).toDouble())
                                                  : QVariant(a.at(3).toString());
      c.format = a.at(4).toString();
      s.cells.push_back(c);
    }
    dump.sheets.push_back(std::move(s));
  }
  dump.ok = true;
  return dump;
}

// Nine bytes open each cell: cell(1, 2, 'n') adds 01 00 00 00, 02 00 00 00, 6e.
void CellDigest::cell(int row, int col, char kind) {
  char b[9];
  qToLittleEndian(static_cast<quint32>(row), b);
  qToLittleEndian(static_cast<quint32>(col), b + 4);
  b[8] = kind;
  hash_.addData(QByteArrayView(b, 9));
}

void CellDigest::number(int row, int col, double value, const QString& format) {
  cell(row, col, 'n');
  quint64 bits;
  // Hashes the exact bits, so even a difference in the last digit of a double changes the digest.
  std::memcpy(&bits, &value, sizeof bits);
  char b[8];
  qToLittleEndian(bits, b);
  hash_.addData(QByteArrayView(b, 8));
  // The zero byte ends the format, whose length is not hashed.
  hash_.addData(format.toUtf8().append('\0'));
}

void CellDigest::text(int row, int col, const QString& value, const QString& format) {
  cell(row, col, 't');
  const QByteArray u = value.toUtf8();
  char b[4];
  // Counts UTF-8 bytes, not characters: "谐波" gives 6.
  qToLittleEndian(static_cast<quint32>(u.size()), b);
  hash_.addData(QByteArrayView(b, 4));
  hash_.addData(u);
  hash_.addData(format.toUtf8().append('\0'));
}

QString CellDigest::hex() const { return QString::fromLatin1(hash_.result().toHex()); }

}  // namespace pq::test

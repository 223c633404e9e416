// Runs a Python script with Debian's interpreter (and its xlrd/openpyxl) and
// parses the JSON it prints: files we write are read back by readers we did
// not write.
#pragma once

#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

namespace pq_test {

// Empty document (and *error set) when the script fails.
inline QJsonDocument run_python(const QString& script, const QStringList& args, QString* error) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + args);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    *error = QString::fromUtf8(p.readAllStandardError());
    return {};
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
  if (parse.error != QJsonParseError::NoError) *error = parse.errorString();
  return doc;
}

}  // namespace pq_test

// Reads a written workbook back with an independent reader (xlrd, run by
// Debian's python3): every sheet's name and its rows of [cell type, value].
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

namespace pq::test {

// How each cell's value is handed back: as Python's str() (numbers as
// "230.5"), as repr() (full precision), or as the JSON value itself.
enum class XlrdValue { Str, Repr, Json };

inline QJsonArray read_back_with_xlrd(const QString& path, XlrdValue value = XlrdValue::Str) {
  const char* cell = value == XlrdValue::Str    ? "str(c.value)"
                     : value == XlrdValue::Repr ? "repr(c.value)"
                                                : "c.value";
  QProcess python;
  python.start(
      "/usr/bin/python3",
      {"-c",
       QStringLiteral("import sys, json, xlrd\n"
                      "b = xlrd.open_workbook(sys.argv[1])\n"
                      "print(json.dumps([{'name': s.name, 'rows': [[[c.ctype, %1] for c in "
                      "s.row(r)] for r in range(s.nrows)]} for s in b.sheets()]))")
           .arg(QLatin1String(cell)),
       path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

}  // namespace pq::test

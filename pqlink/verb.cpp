/*
 * Argument readers and failure texts shared by the verbs. The readers build on each other,
 * parse_in_range() on parse_integer() and checked_export_path() on exportable(), and throw
 * UsageError rather than return a fallback value.
 */
#include "pqlink/verb.h"

#include "platform/workbook_io.h"

namespace pq {

std::int64_t parse_integer(const QString& text, const char* what) {
  bool ok = false;
  // The base is fixed by the prefix, so "0x10" is 16 but "010" is 10, not octal.
  const qlonglong value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toLongLong(&ok, 16)
                              : text.toLongLong(&ok, 10);
  if (!ok) throw UsageError{QStringLiteral("%1 is not a whole number: %2").arg(what, text)};
  return value;
}

// Both bounds are included and must themselves fit an int, because the result is narrowed after
// the check.
int parse_in_range(const QString& text, const char* what, std::int64_t low, std::int64_t high) {
  const std::int64_t value = parse_integer(text, what);
  if (value < low || value > high)
    throw UsageError{
        // The user's text goes in last, so a "%2" typed in it is not filled by a later arg().
        QStringLiteral("%1 must be %2 to %3: %4").arg(what).arg(low).arg(high).arg(text)};
  return static_cast<int>(value);
}

bool exportable(const QString& path) {
  switch (file_type_for_path(path)) {
    case FileType::Excel97:
    case FileType::Xlsx:
    case FileType::Csv:
      return true;
    default:
      return false;
  }
}

QString checked_export_path(const char* verb, const QString& path) {
  if (!exportable(path))
    throw UsageError{
        QStringLiteral("%1: --export wants a .XLS, .xlsx or .csv file: %2").arg(verb, path)};
  return path;
}

namespace {

QString outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoReply:
      return QStringLiteral("no reply");
    case Outcome::BadReply:
      return QStringLiteral(
          "bad reply (CRC error, incomplete reply, or not the answer to the request)");
    case Outcome::NotSent:
      return QStringLiteral("request not sent");
    default:
      return QString::fromLatin1(outcome_name(outcome));
  }
}

}  // namespace

// An exception reply is told by its code alone and `error` is ignored; for other outcomes a
// non-empty `error` follows after a colon.
QString failure_text(Outcome outcome, int exception_code, const QString& error) {
  if (outcome == Outcome::Exception)
    return QStringLiteral("exception %1: %2")
        .arg(exception_code)
        .arg(QString::fromLatin1(exception_name(exception_code)));
  const QString text = outcome_text(outcome);
  return error.isEmpty() ? text : text + QStringLiteral(": ") + error;
}

QString failure_text(const RequestCycle& link) {
  return failure_text(link.last_outcome(), link.last_exception_code(), link.last_error());
}

}  // namespace pq

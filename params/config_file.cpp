/*
 * Turns parameter values into lines of text and back, and turns parsed lines into a plan of
 * writes. Each line's register is looked up in the slot table, and the slot found decides which
 * kind and range its value must have. format_config and parse_config share the kind names and the
 * form of the identity comment, so a change on one side needs its match on the other. The parse
 * stops at the first bad line and gives no partial result.
 */
#include "params/config_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

namespace pq::params {

namespace {

// Control characters would break the comment line apart.
QString printable(QString text) {
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  return text;
}

// A piece of a line quoted in a message: printable and short.
QString quoted(const QString& text) {
  constexpr int kLongest = 40;
  QString shown = printable(text);
  if (shown.size() > kLongest) shown = shown.left(kLongest) + QStringLiteral("...");
  return shown;
}

}  // namespace

QString wire_name(WireKind wire) {
  return wire == WireKind::Int32 ? QStringLiteral("int32") : QStringLiteral("float32");
}

QString config_value_text(double value, WireKind wire) {
  if (wire == WireKind::Int32) return QString::number(static_cast<qlonglong>(value));
  // Narrowed first, so the digits describe the float32 on the wire: 0.1 is written as 0.100000001.
  const float f = static_cast<float>(value);
  // QString::number drops the sign of -0, a value of its own on the wire.
  if (f == 0.0f && std::signbit(f)) return QStringLiteral("-0");
  return QString::number(static_cast<double>(f), 'g', 9);
}

QByteArray format_config(const QString& identity, const std::vector<ReadValue>& values) {
  QString text =
      QStringLiteral("# pqlink params: one \"register kind value\" line per parameter value\n");
  text += QStringLiteral("# identity: ") + printable(identity) + QLatin1Char('\n');
  // A value that was not read gives a line starting with "#", which parse_config skips, so a later
  // write from this file leaves that register alone.
  for (const ReadValue& v : values) {
    const QString kind = wire_name(v.slot->wire);
    if (v.value)
      text += QStringLiteral("%1 %2 %3  # %4\n")
                  .arg(v.slot->reg)
                  .arg(kind, config_value_text(*v.value, v.slot->wire), v.slot->caption);
    else
      text += QStringLiteral("# %1 %2 not read (no valid reply)  # %3\n")
                  .arg(v.slot->reg)
                  .arg(kind, v.slot->caption);
  }
  return text.toUtf8();
}

std::optional<Config> parse_config(const QByteArray& bytes, QString* error) {
  Config config;
  std::set<int> seen;
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  // Returns nullopt so that a caller can leave the parse with "return fail(...)"; a null `error`
  // drops the message only.
  auto fail = [&](int line, const QString& why) {
    if (error) *error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return std::nullopt;
  };
  for (int n = 0; n < lines.size(); ++n) {
    const int line = n + 1;
    QString content = lines[n];
    const int hash = content.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
      const QString comment = content.mid(hash + 1).trimmed();
      // format_config puts the identity on the second line. Looking at the first three lines only
      // keeps a later comment that starts alike from replacing it. 10 is the length of "identity:
      // ".
      if (n < 3 && comment.startsWith(QLatin1String("identity: ")))
        config.identity = comment.mid(10);
      content.truncate(hash);
    }
    // Also drops the "\r" of a Windows line end, which would otherwise stay on the line.
    content = content.trimmed();
    if (content.isEmpty()) continue;
    const QStringList parts = content.split(spaces);
    if (parts.size() != 3)
      return fail(line,
                  QStringLiteral("expected \"register kind value\": %1").arg(quoted(content)));
    bool ok = false;
    const int reg = parts[0].toInt(&ok, 10);
    if (!ok)
      return fail(line, QStringLiteral("register is not a number: %1").arg(quoted(parts[0])));
    const ValueSlot* slot = slot_for_register(reg);
    if (!slot)
      return fail(line, QStringLiteral("no parameter value starts at register %1").arg(reg));
    if (parts[1] != wire_name(slot->wire))
      return fail(line, QStringLiteral("register %1 holds %2 (%3), not %4")
                            .arg(reg)
                            .arg(slot->wire == WireKind::Int32 ? QStringLiteral("an int32")
                                                               : QStringLiteral("a float32"),
                                 slot->caption, quoted(parts[1])));
    // A repeated register is refused even when both lines give the same value.
    if (!seen.insert(reg).second)
      return fail(line, QStringLiteral("register %1 given twice").arg(reg));
    double value = 0;
    if (slot->wire == WireKind::Int32) {
      // Read as 64 bits so that 2147483648 still parses and is refused by the range test. Nothing
      // is rounded here: "1.5" is refused.
      const qlonglong whole = parts[2].toLongLong(&ok, 10);
      if (!ok || whole < INT32_MIN || whole > INT32_MAX)
        return fail(line, QStringLiteral("value is not an int32: %1").arg(quoted(parts[2])));
      value = double(whole);
    } else {
      value = parts[2].toDouble(&ok);
      if (!ok) return fail(line, QStringLiteral("value is not a number: %1").arg(quoted(parts[2])));
      const WireValue checked = checked_value(value, WireKind::Float32);
      if (!checked.ok())
        return fail(line, QStringLiteral("value %1 is %2").arg(quoted(parts[2]), checked.refusal));
    }
    config.values.push_back({slot, value});
  }
  // Comparing addresses gives table order as long as the slots lie in one contiguous table,
  // whatever the order of the lines.
  std::sort(config.values.begin(), config.values.end(),
            [](const ConfigValue& a, const ConfigValue& b) { return a.slot < b.slot; });
  return config;
}

std::optional<Config> read_config_file(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  return parse_config(file.readAll(), error);
}

bool write_config_file(const QString& path, const QByteArray& text, QString* error) {
  QSaveFile file(path);
  // The data goes to a temporary file that replaces the old one in commit(). A failed open or a
  // short write returns before that, and the temporary file is dropped.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

WritePlan plan_from_config(const Config& config) {
  WritePlan plan;
  for (const ConfigValue& v : config.values) {
    // Several values of one row set the same flag, while each adds a write of its own.
    plan.selected[v.slot->row] = true;
    plan.writes.push_back({v.slot, WireValue{v.value, {}}});
  }
  return plan;
}

bool same_wire_value(double a, double b, WireKind wire) {
  if (wire == WireKind::Int32) return a == b;
  // Comparing bits tells 0 from -0 and finds a NaN equal to itself, both unlike ==. Narrowing
  // first makes 0.1 and 0.100000001 equal.
  return std::bit_cast<quint32>(static_cast<float>(a)) ==
         std::bit_cast<quint32>(static_cast<float>(b));
}

}  // namespace pq::params

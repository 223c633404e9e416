/*
 * Converts between register values and the contents of controls, without touching a widget. On the
 * way in, the update functions choose an action for the control; on the way out, the value
 * functions take a number from a list position, an enable state or text. Numbers taken from text
 * pass through checked_value, which applies range and rounding. A missing value becomes Clear on
 * the way in and a refusal with its reason on the way out. No state is kept between calls.
 */
#include "params/editor_conversion.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace pq::params {

namespace {

bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

ControlUpdate cleared() {
  ControlUpdate u;
  u.action = ControlUpdate::Action::Clear;
  return u;
}

ControlUpdate select(int position, double value) {
  ControlUpdate u;
  u.action = ControlUpdate::Action::Select;
  u.number = position;
  u.value = value;
  return u;
}

ControlUpdate set_text(const QString& text, double value) {
  ControlUpdate u;
  u.action = ControlUpdate::Action::SetText;
  u.text = text;
  u.value = value;
  return u;
}

// The action stays at its default, Keep; the value still travels along, so the receiver can know
// what was read.
ControlUpdate keep(double value) {
  ControlUpdate u;
  u.value = value;
  return u;
}

WireValue refused(const QString& why) { return {std::nullopt, why}; }

// Halves to even, in a double (exact for every int32).
double round_half_even(double v) { return std::nearbyint(v); }

}  // namespace

// Trailing text is ignored: "12.5 V" gives 12.5.
std::optional<double> leading_number(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  const int start = i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  int digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so ".5" passes while "-" or "." alone
  // does not.
  if (digits == 0) return std::nullopt;
  // The end moves past an "e" only when digits follow: "2e3" gives 2000, "3e+" gives 3.
  int end = i;
  // An exponent counts only when digits follow it.
  if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    int j = i + 1;
    if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
    const int exponent_start = j;
    while (j < n && is_digit(text[j])) ++j;
    if (j > exponent_start) end = j;
  }
  bool ok = false;
  const double value = text.mid(start, end - start).toDouble(&ok);
  // A huge exponent reads as infinity, which the range checks refuse.
  if (!ok) return std::isnan(value) ? std::nullopt : std::optional<double>(value);
  return value;
}

QString format_float(float value) {
  QString text = QString::number(static_cast<double>(value), 'f', 2);
  // Two decimals lose one trailing zero at most: 12.00 becomes "12.0", 12.50 becomes "12.5" and
  // 12.25 stays.
  if (text.endsWith(QLatin1Char('0'))) text.chop(1);
  // A small negative such as -0.001 has become "-0.0" by now and would show a sign without a
  // value.
  if (text == QLatin1String("-0.0")) text = QStringLiteral("0.0");
  return text;
}

ControlUpdate editor_update(const SettingRow& row, std::optional<double> value) {
  if (!value) return cleared();
  const double v = *value;
  switch (row.kind) {
    case EditorKind::ListPosition:
      if (v >= 0 && v < row.entries.size()) return select(static_cast<int>(v), v);
      return keep(v);
    case EditorKind::CodedList: {
      // Code 1 is position 0 and code 4 position 1; later codes lie five above their position, so
      // 6 is position 2. Code 2 gives -3, which no entry has, and the control is kept.
      const double position = v == 1 ? 0 : v == 4 ? 1 : v - 5;
      if (position >= 0 && position < row.entries.size())
        return select(static_cast<int>(position), v);
      return keep(v);
    }
    case EditorKind::FloatText:
      // Infinity and NaN have no text to show, so the control keeps what it holds.
      if (!std::isfinite(v)) return keep(v);
      return set_text(format_float(static_cast<float>(v)), v);
    case EditorKind::IntegerText:
      return set_text(QString::number(static_cast<qlonglong>(v)), v);
  }
  return keep(v);
}

ControlUpdate enable_update(std::optional<double> value) {
  if (!value) return cleared();
  // Only these three values have a box state; another one, such as 3, leaves the box as it is.
  if (*value == 0 || *value == 1 || *value == 2) {
    ControlUpdate u;
    u.action = ControlUpdate::Action::SetState;
    u.number = static_cast<int>(*value);
    u.value = *value;
    return u;
  }
  return keep(*value);
}

ControlUpdate limit_update(std::optional<double> value) {
  if (!value) return cleared();
  if (!std::isfinite(*value)) return keep(*value);
  return set_text(format_float(static_cast<float>(*value)), *value);
}

WireValue checked_value(double number, WireKind wire) {
  if (!std::isfinite(number)) return refused(QStringLiteral("not a finite number"));
  if (wire == WireKind::Float32) {
    // Below 2^128 - 2^103 a number rounds to a finite float32 (FLT_MAX at
    // most): the nine digits a params file holds of FLT_MAX lie above it.
    constexpr double kFloat32Limit = 0x1.ffffffp127;
    if (std::fabs(number) >= kFloat32Limit)
      return refused(QStringLiteral("outside the float32 range"));
    return {number, {}};
  }
  // Rounding comes before the range test: 2147483647.4 becomes the largest int32 and passes,
  // 2147483647.5 becomes 2147483648 and is refused. Halves go to the even neighbour, so 2.5 gives
  // 2 and 3.5 gives 4.
  const double rounded = round_half_even(number);
  if (rounded < double(INT32_MIN) || rounded > double(INT32_MAX))
    return refused(QStringLiteral("outside the int32 range"));
  return {rounded, {}};
}

WireValue editor_value(const SettingRow& row, const EditorState& state) {
  switch (row.kind) {
    case EditorKind::ListPosition:
      if (state.position < 0 || state.position >= row.entries.size())
        return refused(QStringLiteral("no entry selected"));
      // The position is itself the register value, so it needs no further check.
      return {double(state.position), {}};
    case EditorKind::CodedList: {
      if (state.position < 0 || state.position >= row.entries.size())
        return refused(QStringLiteral("no entry selected"));
      // The code is read from the entry's own text and not computed from the position. The entries
      // must therefore agree with the position formula in editor_update, or a value read and
      // written back would change.
      const std::optional<double> code = leading_number(row.entries[state.position]);
      if (!code) return refused(QStringLiteral("the entry carries no number"));
      return checked_value(*code, WireKind::Int32);
    }
    case EditorKind::FloatText:
    case EditorKind::IntegerText: {
      const std::optional<double> number = leading_number(state.text);
      if (!number) return refused(QStringLiteral("no number"));
      // The row's wire kind decides whether "2.5" is kept or rounded to 2.
      return checked_value(*number, row.wire());
    }
  }
  return refused(QStringLiteral("no value"));
}

WireValue enable_value(std::optional<int> state) {
  // Refusing here keeps a box that was cleared by a failed read from being written as 0.
  if (!state) return refused(QStringLiteral("not known since a failed read"));
  return {double(*state), {}};
}

WireValue limit_value(const QString& text) {
  const std::optional<double> number = leading_number(text);
  if (!number) return refused(QStringLiteral("no number"));
  return checked_value(*number, WireKind::Float32);
}

}  // namespace pq::params

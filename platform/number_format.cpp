/*
 * Writes doubles as text through a spreadsheet number pattern, turns such a pattern into an Excel
 * format code, and reads numbers from text. The constructor parses the pattern once into literal
 * texts, digit counts and a percent count, and format() works from these alone; excel_code() walks
 * the stored pattern again. Values pass through Decimal, a string of up to 15 significant digits,
 * so rounding acts on the decimal digits a user would see and not on the binary value.
 */
#include "platform/number_format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace pq {

namespace {

// A non-negative decimal: digits with the decimal point after int_digits of
// them (int_digits may be <= 0 or beyond the digits; missing digits are 0).
// No digits means zero.
struct Decimal {
  // "12345" with int_digits 3 is 123.45; "5" with int_digits -1 is 0.05.
  std::string digits;
  int int_digits = 0;

  bool is_zero() const { return digits.find_first_not_of('0') == std::string::npos; }

  char digit_at(int index) const {
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
  }

  // Keeps `keep` leading digits, rounding half away from zero on the rest.
  void round_to_digits(int keep) {
    if (keep >= static_cast<int>(digits.size())) return;
    // The first dropped place is then a zero in front of the digits, so the value rounds to zero.
    // At exactly 0 the first digit still decides: 0.07 to one decimal becomes 0.1.
    if (keep < 0) {
      digits.clear();
      return;
    }
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return;
    int i = keep - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // Every kept digit was a 9 or none was kept, so the carry adds a place in front: 9.99 to one
      // decimal goes from "99" to "100" with int_digits 2, which is 10.0.
      digits.insert(digits.begin(), '1');
      ++int_digits;
    }
  }

  void round_to_decimals(int decimals) { round_to_digits(int_digits + decimals); }
};

// |value| to 15 significant digits, the precision a spreadsheet shows.
Decimal to_decimal(double value) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0) return d;
  char buf[40];
  // One digit before the point and 14 after it make 15. For 1234.5 the text is
  // 1.23450000000000e+03, which gives int_digits 3 + 1 = 4.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string text(buf, res.ptr);  // d.ddddddddddddddde[+-]XX
  const auto e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.int_digits = std::atoi(text.c_str() + e + 1) + 1;
  return d;
}

// Leading zeros are dropped, so a value below 1 gives an empty text; the callers add the zeros
// they want.
QString integer_text(const Decimal& d) {
  std::string out;
  for (int i = 0; i < d.int_digits; ++i) out += d.digit_at(i);
  const auto first = out.find_first_not_of('0');
  out.erase(0, first == std::string::npos ? out.size() : first);
  return QString::fromLatin1(out);
}

QString fraction_text(const Decimal& d, int decimals) {
  std::string out;
  // Places before the first digit read as 0: 0.05 has int_digits -1, so two decimals read
  // positions -1 and 0 and give "05".
  for (int j = 0; j < decimals; ++j) out += d.digit_at(d.int_digits + j);
  return QString::fromLatin1(out);
}

bool is_placeholder(QChar c) { return c == u'#' || c == u'0' || c == u'?'; }

}  // namespace

// Text before the first placeholder or point becomes the prefix; later text becomes the suffix,
// even if it stood between digits. For example, "#,##0.0#" asks for at least 1 integer digit and
// for 1 to 2 decimals.
NumberFormat::NumberFormat(const QString& pattern) : pattern_(pattern) {
  const QString trimmed = pattern.trimmed();
  if (pattern.isEmpty() || trimmed.compare(u"General", Qt::CaseInsensitive) == 0) return;
  general_ = false;

  // Only the first section of a multi-section pattern counts.
  bool after_digits = false;  // a placeholder has been seen
  bool in_decimals = false;
  int last_required_decimal = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    QString literal;
    if (c == u';') break;
    if (is_placeholder(c)) {
      has_digits_ = true;
      after_digits = true;
      if (in_decimals) {
        ++max_dec_;
        if (c == u'0') last_required_decimal = max_dec_;
      } else if (c == u'0') {
        ++min_int_;
      }
      continue;
    }
    if (c == u'.' && !point_) {
      point_ = true;
      in_decimals = true;
      after_digits = true;
      continue;
    }
    // Commas are skipped, so format() does not group thousands; excel_code() still writes them
    // out.
    if (c == u',') continue;
    if (c == u'%') {
      // Each percent sign multiplies the value by 100 when formatting and also stays in the text
      // as a literal.
      ++percent_;
      literal = c;
    } else if (c == u'"') {
      const qsizetype end = pattern.indexOf(u'"', i + 1);
      // A quote that is not closed runs to the end of the pattern.
      const qsizetype stop = end < 0 ? pattern.size() : end;
      literal = pattern.mid(i + 1, stop - i - 1);
      i = stop;
    } else if (c == u'\\' && i + 1 < pattern.size()) {
      literal = pattern[++i];
    } else {
      literal = c;
    }
    (after_digits ? suffix_ : prefix_) += literal;
  }
  // Decimals up to the last '0' are always written, even those marked '#': "0.#0" needs two.
  min_dec_ = last_required_decimal;
}

QString NumberFormat::format(double value) const {
  if (!std::isfinite(value)) return non_finite_text();
  if (general_) return format_general(value);
  for (int i = 0; i < percent_; ++i) value *= 100;
  // The percent steps can overflow a finite value, so the check is made again.
  if (!std::isfinite(value)) return non_finite_text();

  Decimal d = to_decimal(value);
  d.round_to_decimals(max_dec_);
  // The sign is decided after rounding, so -0.001 under "0.00" shows as 0.00 and not -0.00.
  const bool negative = value < 0 && !d.is_zero();
  if (!has_digits_) return (negative ? QStringLiteral("-") : QString()) + prefix_ + suffix_;

  QString integer = integer_text(d);
  if (integer.size() < min_int_) integer.prepend(QString(min_int_ - integer.size(), u'0'));
  QString out;
  out.reserve(prefix_.size() + integer.size() + max_dec_ + suffix_.size() + 2);
  if (negative) out += u'-';
  out += prefix_;
  out += integer;
  // The pattern's point stays even when all decimals are dropped: 5 under "0.##" gives "5.".
  if (point_) {
    QString fraction = fraction_text(d, max_dec_);
    while (fraction.size() > min_dec_ && fraction.endsWith(u'0')) fraction.chop(1);
    out += u'.';
    out += fraction;
  }
  out += suffix_;
  return out;
}

QString NumberFormat::format_general(double value) const {
  Decimal d = to_decimal(value);
  if (d.is_zero()) return QStringLiteral("0");
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  const int exponent = d.int_digits - 1;
  // Values from 1E+11 up or below 1E-9 take the exponent form with at most six digits:
  // 123456789012 becomes 1.23457E+11.
  if (exponent >= 11 || exponent < -9) {
    d.round_to_digits(6);
    QString mantissa = QString::fromLatin1(d.digits);
    while (mantissa.size() > 1 && mantissa.endsWith(u'0')) mantissa.chop(1);
    if (mantissa.size() > 1) mantissa.insert(1, u'.');
    // Worked out again because rounding may carry into a new place: 999999900000 becomes 1E+12.
    const int e = d.int_digits - 1;
    return sign + mantissa + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
           QStringLiteral("%1").arg(std::abs(e), 2, 10, QLatin1Char('0'));
  }
  // Leaves ten significant digits, or a whole number when there are more integer digits:
  // 123.456789012 is rounded to 7 decimals and shows as 123.456789.
  const int decimals = std::max(0, 10 - d.int_digits);
  d.round_to_decimals(decimals);
  QString integer = integer_text(d);
  if (integer.isEmpty()) integer = QStringLiteral("0");
  QString fraction = fraction_text(d, decimals);
  while (fraction.endsWith(u'0')) fraction.chop(1);
  return sign + integer + (fraction.isEmpty() ? QString() : QStringLiteral(".") + fraction);
}

QString NumberFormat::excel_code() const {
  if (general_) return QStringLiteral("General");
  QString out;
  QString literal;
  // Literal characters gather into one run that is quoted just before the next format character,
  // so "0.00 kg" becomes 0.00" kg".
  auto flush = [&] {
    if (literal.isEmpty()) return;
    out += u'"' + literal + u'"';
    literal.clear();
  };
  for (qsizetype i = 0; i < pattern_.size(); ++i) {
    const QChar c = pattern_[i];
    if (is_placeholder(c) || c == u'.' || c == u',' || c == u'%' || c == u';') {
      flush();
      out += c;
    } else if (c == u'"') {
      const qsizetype end = pattern_.indexOf(u'"', i + 1);
      const qsizetype stop = end < 0 ? pattern_.size() : end;
      literal += pattern_.mid(i + 1, stop - i - 1).remove(u'"');
      i = stop;
    } else if (c == u'\\' && i + 1 < pattern_.size()) {
      const QChar next = pattern_[++i];
      // A quote cannot stand inside a quoted run, so the run is closed and the quote is written
      // with its backslash.
      if (next == u'"') {
        flush();
        out += QStringLiteral("\\\"");
      } else {
        literal += next;
      }
    } else {
      literal += c;
    }
  }
  flush();
  return out;
}

QString format_number(double value, const QString& pattern) {
  return NumberFormat(pattern).format(value);
}

// Reads the number at the start of the text and ignores what follows: "12.5abc" gives 12.5, "-.5"
// gives -0.5, and a text without a leading number gives 0.
double parse_leading_number(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
    ++i;
  auto digit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };

  std::string number;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  bool any_digit = false;
  while (digit(i)) {
    number += static_cast<char>(text[i++].unicode());
    any_digit = true;
  }
  if (i < n && text[i] == u'.') {
    std::string fraction = ".";
    qsizetype k = i + 1;
    while (digit(k)) fraction += static_cast<char>(text[k++].unicode());
    // A point counts only with a digit on one side: "5." and ".5" are numbers, "." is not.
    if (any_digit || fraction.size() > 1) {
      any_digit = true;
      number += fraction;
      i = k;
    }
  }
  if (!any_digit) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype k = i + 1;
    std::string exponent = "e";
    if (k < n && (text[k] == u'+' || text[k] == u'-'))
      exponent += static_cast<char>(text[k++].unicode());
    // Without a digit after it the exponent is left out, so "1e+" reads as 1.
    if (digit(k)) {
      while (digit(k)) exponent += static_cast<char>(text[k++].unicode());
      number += exponent;
    }
  }
  if (number.front() == '.') number.insert(number.begin(), '0');

  double value = 0;
  const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves value as it was when the number is out of range, so strtod supplies it:
  // "1e999" gives infinity and "1e-999" gives 0.
  if (res.ec == std::errc::result_out_of_range) {
    // Either too large or too small for a double: tell them apart by the
    // exponent's sign and the size of the digits.
    value = std::strtod(number.c_str(), nullptr);
  }
  return negative ? -value : value;
}

// 2.5 gives 2 and 3.5 gives 4. On false, *out is left as it was.
bool round_half_even_to_int(double value, int* out) {
  if (!std::isfinite(value)) return false;
  const double rounded = std::nearbyint(value);  // default mode: halves to even
  // Checked while still a double, since converting a value outside int's range is undefined.
  if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX))
    return false;
  *out = static_cast<int>(rounded);
  return true;
}

}  // namespace pq

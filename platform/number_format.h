// Number texts: the one formatter behind every number the program shows, and
// the one reader of numbers typed or stored as text.
//
// Patterns are fixed-point: "#" is an optional digit, "0" a required one, the
// first "." the decimal point, "%" shows the value times 100. There is no
// digit grouping (a "," is ignored). Any other character is a literal and is
// kept where it stands, before or after the digits ("00:" shows 1 as "01:");
// a quoted run ("...") or a backslash-escaped character is a literal too.
// Literals between digit placeholders are shown after the number. An empty
// pattern or "General" is the general format.
//
// Rounding, the same for every pattern: the value is first taken to 15
// significant decimal digits, as spreadsheet programs hold and show numbers,
// and that decimal value is rounded half away from zero to the shown decimals.
// So 229.995 (held as 229.99499999999998) shows "230.00" with "######0.00",
// and 1.005 shows "1.01", as a spreadsheet shows them.
//
// Other choices, matching how spreadsheets show these patterns:
// - a value that rounds to zero shows without a minus sign ("-0.001" with
//   "######0.00" gives "0.00");
// - an integer part of only "#" shows nothing for 0: "##" shows 0 as "";
// - a point with optional decimals stays when none are shown: "##0.##" shows
//   12 as "12." and 12.5 as "12.5";
// - a value that does not fit the integer placeholders shows all its digits;
// - NaN and infinities show "#NUM!".
//
// General: up to 10 significant digits with no trailing zeros (0.1 + 0.2
// shows "0.3", 1/3 "0.3333333333"); integers up to 11 digits in full; a
// magnitude of 1E+11 and above, or below 1E-9, in scientific notation with up
// to 6 significant digits ("1.23457E+11", "1E-10").
#pragma once

#include <QString>

namespace pq {

// A parsed pattern, for showing many numbers through one format.
class NumberFormat {
 public:
  NumberFormat() = default;  // general
  explicit NumberFormat(const QString& pattern);

  bool is_general() const { return general_; }
  const QString& pattern() const { return pattern_; }
  QString format(double value) const;

  // The pattern as a spreadsheet number-format code: literals quoted, the
  // general format as "General".
  QString excel_code() const;

  // Text shown for NaN and infinities.
  static QString non_finite_text() { return QStringLiteral("#NUM!"); }

 private:
  QString format_general(double value) const;

  QString pattern_;
  bool general_ = true;
  bool has_digits_ = false;
  bool point_ = false;
  int min_int_ = 0;  // required integer digits
  int min_dec_ = 0;  // required decimals
  int max_dec_ = 0;  // required plus optional decimals
  int percent_ = 0;  // each "%" multiplies by 100
  QString prefix_;
  QString suffix_;
};

// Shows value through pattern (see above).
QString format_number(double value, const QString& pattern);

// The leading number of a text: spaces (and tabs, line breaks) at the start
// are skipped, then the longest prefix that reads as a decimal number (sign,
// digits, one decimal point, exponent "e"/"E" with optional sign and digits)
// is taken. A text without such a prefix gives 0; "12abc" gives 12, "1e" 1,
// ".5" 0.5, "-" 0. A number too large for a double gives +/- infinity.
double parse_leading_number(const QString& text);

// The numeric value of a text, as the settings, parameter and patrol-delay
// cells read it: the same rule as parse_leading_number.
inline double vb_val(const QString& text) { return parse_leading_number(text); }

// Rounds to the nearest int with halves to the even neighbour. False (and
// *out untouched) for NaN or a value outside the int range.
bool round_half_even_to_int(double value, int* out);

}  // namespace pq

/*
 * Checks how numbers become the text a spreadsheet would show, and how typed text becomes numbers
 * again. A table of values, patterns and expected texts runs through format_number, one test per
 * row, while separate tests cover non-finite values and the translation of patterns into Excel
 * codes. The rest takes the opposite direction: reading the number at the start of a text, and
 * rounding a double to an int with a range check. The tests share no state and can run in any
 * order.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An empty pattern or "General" selects the general format. Patterned values round half away from
// zero on their decimal digits, not on the binary value: 1.005 is held slightly low yet shows
// 1.01, and -2.5 under "##" shows -3.
struct FormatCase {
  double value;
  const char* pattern;
  const char* shown;
};

// Patterns and values the windows use, plus the rounding edges.
const FormatCase kFormatCases[] = {
    // Two decimals, at least one integer digit.
    {230, "######0.00", "230.00"},
    {229.996, "######0.00", "230.00"},
    {229.995, "######0.00", "230.00"},  // held as 229.99499999999998
    {1.005, "######0.00", "1.01"},      // held as 1.00499999999999989
    {0.004, "######0.00", "0.00"},
    {0.005, "######0.00", "0.01"},
    {-0.005, "######0.00", "-0.01"},
    {-0.004, "######0.00", "0.00"},  // rounds to zero: no minus
    {-0.0, "######0.00", "0.00"},
    {-1.5, "######0.00", "-1.50"},
    {3.14159, "######0.00", "3.14"},
    {0.5, "######0.00", "0.50"},
    {99.995, "######0.00", "100.00"},
    {123456789012.0, "######0.00", "123456789012.00"},  // wider than the pattern
    {1e20, "######0.00", "100000000000000000000.00"},
    {0.0123456, "######0.00000", "0.01235"},
    {0.999995, "######0.00000", "1.00000"},
    {1.2, "######0.000", "1.200"},
    {-12.3, "####0.00", "-12.30"},
    {12.345, "#####0.00", "12.35"},
    {0.125, "0.00", "0.13"},
    // Three to six decimals.
    {1.5, "######0.000###", "1.500"},
    {1.23456789, "######0.000###", "1.234568"},
    {1.2345, "######0.000###", "1.2345"},
    {-0.0000001, "######0.000###", "0.000"},
    {230.1234565, "0.000###", "230.123457"},
    {7, "0.000###", "7.000"},
    // One to two decimals.
    {50, "#########0.0#", "50.0"},
    {0.126, "#########0.0#", "0.13"},
    {-1.5, "#########0.0#", "-1.5"},
    {2.5, "#########0.0#", "2.5"},
    {0.05, "#########0.0#", "0.05"},
    {9.999, "#########0.0#", "10.0"},
    // Orders and sample numbers with a colon and spaces.
    {1, "00:", "01:"},
    {50, "00:", "50:"},
    {1, "000:", "001:"},
    {1000, "000:", "1000:"},
    {7, "00:   ", "07:   "},
    {12, "000:   ", "012:   "},
    // Percent, whole numbers, optional integer digits.
    {0.5, "0%", "50%"},
    {0.123, "0%", "12%"},
    {0.005, "0%", "1%"},
    {1, "0%", "100%"},
    {0, "##", ""},
    {3, "##", "3"},
    {2.5, "##", "3"},
    {-2.5, "##", "-3"},
    {12.5, "##0.##", "12.5"},
    {12, "##0.##", "12."},
    {0.333, "##0.##", "0.33"},
    // Literals: quoted, escaped, before the digits.
    {5, "\"No.\"00", "No.05"},
    {5, "0\\:", "5:"},
    {5, "0\" V\"", "5 V"},
    {1234567, "#,##0", "1234567"},  // no grouping
    // General.
    {0, "", "0"},
    {230, "", "230"},
    {-1.5, "", "-1.5"},
    {0.1 + 0.2, "", "0.3"},
    {1.0 / 3, "General", "0.3333333333"},
    {2.0 / 3, "", "0.6666666667"},
    {12345.678901, "", "12345.6789"},
    {99999999999.0, "", "99999999999"},
    {123456789012.0, "", "1.23457E+11"},
    {-1e15, "", "-1E+15"},
    {1e-10, "", "1E-10"},
    {0.000123456, "", "0.000123456"},
    {230.123457, "", "230.123457"},
};

// Empty, since it only carries the table row as the test parameter.
class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, ShowsTheSpreadsheetText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(pq::format_number(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.shown))
      << c.value << " with \"" << c.pattern << "\"";
}

// Each row becomes a test of its own, so one failing pattern does not hide the others.
INSTANTIATE_TEST_SUITE_P(Patterns, FormatTable, ::testing::ValuesIn(kFormatCases));

TEST(NumberFormat, NonFiniteValuesShowAnError) {
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(pq::format_number(v, "######0.00"), "#NUM!");
    EXPECT_EQ(pq::format_number(v, ""), "#NUM!");
  }
  // The value itself is finite, but percent multiplies by 100 and 1e309 exceeds the largest
  // double, about 1.8e308. The finite check therefore has to cover the scaled value too.
  EXPECT_EQ(pq::format_number(1e307, "0%"), "#NUM!");  // overflows when scaled
}

// Literal text, whether bare, escaped or already quoted, comes out in double quotes with its
// trailing spaces kept. The percent sign stays bare because it scales the value.
TEST(NumberFormat, ExcelCodesQuoteLiterals) {
  const struct {
    const char* pattern;
    const char* code;
  } cases[] = {
      {"", "General"},
      {"general", "General"},
      {"######0.00", "######0.00"},
      {"######0.000###", "######0.000###"},
      {"0%", "0%"},
      {"00:", "00\":\""},
      {"000:   ", "000\":   \""},
      {"\"No.\"00", "\"No.\"00"},
      {"0\\:", "0\":\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pq::NumberFormat(c.pattern).excel_code(), QString::fromUtf8(c.code)) << c.pattern;
}

struct ParseCase {
  const char* text;
  double value;
};

// Leading blanks are skipped, and reading stops at the first character that cannot continue the
// number. An exponent without digits is ignored, so "1e+" gives 1. "0x10" stops at the x and gives
// 0, and digits outside ASCII do not count.
const ParseCase kParseCases[] = {
    {"", 0},       {"abc", 0},      {"  42", 42},   {"\t-7", -7},   {"+3", 3},
    {"12abc", 12}, {"1.5.3", 1.5},  {".5", 0.5},    {"-.5", -0.5},  {"5.", 5},
    {".", 0},      {"-", 0},        {"1e3", 1000},  {"1E-2", 0.01}, {"1e", 1},
    {"1e+", 1},    {"2.5e2x", 250}, {"9600", 9600}, {"-1", -1},     {"1 2", 1},
    {"COM4", 0},   {"0x10", 0},     {"1e-400", 0},  {"٣", 0},       {" 19200 ", 19200},
};

TEST(ParseLeadingNumber, ReadsTheLongestNumericPrefix) {
  for (const auto& c : kParseCases) {
    EXPECT_DOUBLE_EQ(pq::parse_leading_number(QString::fromUtf8(c.text)), c.value) << c.text;
    // Both functions run over the same table, so they have to agree on every text in it.
    EXPECT_DOUBLE_EQ(pq::vb_val(QString::fromUtf8(c.text)), c.value) << c.text;
  }
  // Too large a number becomes an infinity of the right sign instead of being cut to a limit,
  // whereas 1e-400 in the table falls to 0.
  EXPECT_TRUE(std::isinf(pq::parse_leading_number("1e400")));
  EXPECT_LT(pq::parse_leading_number("-1e400"), 0);
}

// Ties go to the even neighbour, so 2.5 gives 2 here while format_number shows it as 3; the two
// roundings are not interchangeable.
TEST(RoundHalfEven, RoundsToTheEvenNeighbourAndRejectsOverflow) {
  const struct {
    double in;
    int out;
  } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.6, 3}, {-0.4, 0}, {2147483647.0, 2147483647}};
  for (const auto& c : cases) {
    // No case expects 12345, so a call that returns true without storing a result is caught.
    int out = 12345;
    ASSERT_TRUE(pq::round_half_even_to_int(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  // One past the largest int, NaN and a huge negative value are all refused, and the output must
  // keep its old value.
  int untouched = 99;
  EXPECT_FALSE(pq::round_half_even_to_int(2147483648.0, &untouched));
  EXPECT_FALSE(pq::round_half_even_to_int(std::nan(""), &untouched));
  EXPECT_FALSE(pq::round_half_even_to_int(-1e300, &untouched));
  EXPECT_EQ(untouched, 99);
}

}  // namespace

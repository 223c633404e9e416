// The editor conversions both ways, the table's shape and the presets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "params/config_file.h"
#include "params/editor_conversion.h"
#include "params/presets.h"

namespace pq::params {
namespace {

using Action = ControlUpdate::Action;

// Text with no number at its start gives an empty optional, not 0, so a caller can tell an empty
// box from a typed zero. What follows the number is ignored, which lets a list entry such as
// "10(A÷B)" yield its code 10.
TEST(LeadingNumber, TakesTheLongestDecimalPrefixAfterSpaces) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 6", 6.0},           {"7.5", 7.5},        {"  -1.5abc", -1.5},
      {"+2", 2.0},           {"10(A÷B)", 10.0},   {"1(电压波峰系数) ", 1.0},
      {".5", 0.5},           {"5.", 5.0},         {"1e3x", 1000.0},
      {"2.5E-1", 0.25},      {"1e", 1.0},  // an exponent without digits is not part of the number
      {"1e+", 1.0},          {"3.4.5", 3.4},  // one decimal point
      {"abc", std::nullopt}, {"", std::nullopt},  {"   ", std::nullopt},
      {"-", std::nullopt},   {".", std::nullopt}, {"三相四线，三元件", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(leading_number(QString::fromUtf8(text)), expected) << text;
  // A number too large for a double comes back as infinity, not as no number. The refusal falls to
  // the conversion that uses it: EditorValue below expects no value for "1e400".
  const std::optional<double> huge = leading_number(QStringLiteral("1e400"));
  // Reading an empty optional is undefined, so the test has to end here if there is no value.
  ASSERT_TRUE(huge.has_value());
  EXPECT_TRUE(std::isinf(*huge));
}

TEST(FormatFloat, OneOrTwoDecimalsNoGrouping) {
  const std::pair<float, const char*> cases[] = {
      {5.0f, "5.0"},
      {0.126f, "0.13"},
      {-1.5f, "-1.5"},
      {500.0f, "500.0"},
      {2.5f, "2.5"},
      {50.0f, "50.0"},
      {1234567.0f, "1234567.0"},
      {0.0f, "0.0"},
      {-0.001f, "0.0"},
      {253.0f, "253.0"},
      {0.8f, "0.8"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text) << value;
}

TEST(EditorUpdate, RegisterValueToControl) {
  struct Case {
    int row;
    std::optional<double> value;
    Action action;
    QString text;
    int number;
  };
  // The same number means different things by row. In row 21 the value is itself the list
  // position, so 3 selects position 3. In row 22 it is a code looked up among the entries, so 13
  // selects position 8, and a code with no entry leaves the control as it was.
  const Case cases[] = {
      {13, 2.5, Action::SetText, "2.5", 0},  // FloatText
      {13, 5.0, Action::SetText, "5.0", 0},
      {21, 3, Action::Select, {}, 3},  // ListPosition, 4 entries: the fourth
      {21, 4, Action::Keep, {}, 0},    // outside the list: unchanged
      {21, -1, Action::Keep, {}, 0},
      {22, 13, Action::Select, {}, 8},  // CodedList "13(平均功率)"
      {22, 4, Action::Select, {}, 1},   // "4(电流波峰系数)"
      {22, 1, Action::Select, {}, 0},   // "1(电压波峰系数) "
      {22, 0, Action::Keep, {}, 0},     // maps to no entry
      {22, 2, Action::Keep, {}, 0},
      {25, 7, Action::SetText, "7", 0},  // IntegerText, plain decimal
      {40, -12, Action::SetText, "-12", 0},
      // A failed read leaves every kind of editor empty, never 0.
      {12, std::nullopt, Action::Clear, {}, 0},
      {13, std::nullopt, Action::Clear, {}, 0},
      {22, std::nullopt, Action::Clear, {}, 0},
      {25, std::nullopt, Action::Clear, {}, 0},
  };
  for (const Case& c : cases) {
    const ControlUpdate u = editor_update(setting_row(c.row), c.value);
    SCOPED_TRACE(c.row);
    EXPECT_EQ(u.action, c.action);
    EXPECT_EQ(u.text, c.text);
    // The position has a meaning only for Select; the 0 in the other cases is filler and is not
    // compared.
    if (c.action == Action::Select) {
      EXPECT_EQ(u.number, c.number);
    }
    // The value read is passed on even when the control does not take it: 4 in row 21 gives Keep,
    // yet the update still carries 4.
    EXPECT_EQ(u.value, c.value);
  }
}

// An unusable value and a failed read are kept apart here too. State 3 or an infinite limit was
// read but cannot be shown, so the control is kept; no value at all clears it.
TEST(EditorUpdate, AlarmControls) {
  EXPECT_EQ(enable_update(1).action, Action::SetState);
  EXPECT_EQ(enable_update(2).number, 2);  // greyed
  EXPECT_EQ(enable_update(3).action, Action::Keep);
  EXPECT_EQ(enable_update(std::nullopt).action, Action::Clear);
  EXPECT_EQ(limit_update(0.126).text, "0.13");
  EXPECT_EQ(limit_update(std::nullopt).action, Action::Clear);
  EXPECT_EQ(limit_update(std::numeric_limits<double>::infinity()).action, Action::Keep);
}

TEST(EditorValue, ControlToRegisterValue) {
  struct Case {
    int row;
    EditorState state;
    std::optional<double> value;
  };
  // Each state is the editor's text and its selected position, -1 for none, and the row's kind
  // decides which of them counts. Row 22 with "10(A÷B)" at position 5 gives 10 from the text,
  // whereas row 12 gives the position and ignores the text. The integer limit applies after
  // rounding: 2147483647.5 becomes 2147483648, one above the largest int32.
  const Case cases[] = {
      {22, {"10(A÷B)", 5}, 10},  // CodedList: the code its entry begins with
      {22, {"13(平均功率)", 8}, 13},
      {22, {"4(电流波峰系数)", 1}, 4},
      {22, {"1(电压波峰系数) ", 0}, 1},
      {25, {"7.5", -1}, 8},  // IntegerText rounds halves to even
      {25, {"6.5", -1}, 6},
      {25, {"2.5", -1}, 2},
      {25, {"3.5", -1}, 4},
      {25, {" 6", 1}, 6},
      {25, {"-2.5", -1}, -2},
      {25, {"2147483647", -1}, 2147483647.0},
      {25, {"2147483647.5", -1}, std::nullopt},  // rounds outside int32
      {25, {"-2147483648", -1}, -2147483648.0},
      {25, {"16777217", -1}, 16777217.0},  // exact: not through a float32
      {25, {"letters", -1}, std::nullopt},
      {25, {"", -1}, std::nullopt},
      {13, {"1.25kV", -1}, 1.25},  // FloatText
      {13, {"3e38", -1}, 3e38},
      {13, {"3.5e38", -1}, std::nullopt},           // beyond float32
      {13, {"1e400", -1}, std::nullopt},            // infinite
      {13, {"", -1}, std::nullopt},                 // an empty ratio is never written as 0
      {16, {"三相四线，三元件", 0}, std::nullopt},  // an entry without a number
      {16, {"2.5", -1}, 2.5},
      {12, {"开", 1}, 1},  // ListPosition: the position
      {12, {"关", 0}, 0},
      {12, {"typed", -1}, std::nullopt},  // no selection: not -1, not sent
      {22, {"", -1}, std::nullopt},
  };
  for (const Case& c : cases) {
    const WireValue v = editor_value(setting_row(c.row), c.state);
    EXPECT_EQ(v.value, c.value) << c.row << ' ' << c.state.text.toStdString();
    // A refusal text is present exactly when the value is refused, so either one can be tested.
    EXPECT_EQ(v.ok(), v.refusal.isEmpty());
  }
  // Limits follow the same rule as the ratios: an empty box yields no value rather than 0, and
  // "nan" does not count as a number.
  EXPECT_EQ(limit_value(QString()).value, std::nullopt);
  EXPECT_EQ(limit_value(QStringLiteral("49.5")).value, 49.5);
  EXPECT_EQ(limit_value(QStringLiteral("nan")).value, std::nullopt);
  EXPECT_EQ(enable_value(2).value, 2.0);
  EXPECT_EQ(enable_value(std::nullopt).value, std::nullopt);
}

TEST(ParamTable, RowsRegistersAndKinds) {
  // The sizes are asserted before use because the lines below index the last alarm row directly.
  ASSERT_EQ(alarm_rows().size(), 12u);
  ASSERT_EQ(setting_rows().size(), 33u);
  // Six registers a row starting at 128 fits both numbers: 128 + 6 * 11 = 194 for the enable
  // value, and the lower limit four further on at 198.
  EXPECT_EQ(alarm_rows()[11].enable_register(), 194);
  EXPECT_EQ(alarm_rows()[11].lower_register(), 198);
  // Register order 64..116, then 126, 200..208, one value each.
  int expected = 64;
  // The loop relies on the rows being in index order. Rows 12 to 38 run from 64 in steps of two,
  // 64 + 26 * 2 = 116, before the jumps at rows 39 and 40. The step is two because a 32-bit value
  // fills two 16-bit registers.
  for (const SettingRow& s : setting_rows()) {
    if (s.index == 39) expected = 126;
    if (s.index == 40) expected = 200;
    EXPECT_EQ(s.reg, expected) << s.index;
    expected += 2;
  }
  // Each alarm row has three values (enable, upper and lower) and each setting row has one, which
  // makes 69 slots.
  EXPECT_EQ(value_slots().size(), 12u * 3 + 33);
  EXPECT_EQ(slot_for_register(130)->field, Field::Upper);
  // Only the first register of a value finds its slot. 131 is the second half of the value at 130
  // and gives null, so callers must check the result.
  EXPECT_EQ(slot_for_register(131), nullptr);
  EXPECT_EQ(setting_row(16).wire(), WireKind::Float32);
  EXPECT_EQ(setting_row(22).kind, EditorKind::CodedList);
  // A row's index is not its editor's number: row 44 belongs to editor 33.
  EXPECT_EQ(setting_row(44).editor(), 33);
  EXPECT_EQ(setting_row(21).caption, QString::fromUtf8("求平均的次数:"));
}

TEST(Presets, HiddenRowsAreNeverTicked) {
  const std::vector<int> hidden = {7, 8, 9, 17, 22, 23, 26, 27, 28, 30, 31, 32, 35, 38};
  // Collects the ticked rows in ascending order, so the expected lists must be ascending as well.
  auto ticked = [](const Selection& s) {
    std::vector<int> rows;
    for (int i = 0; i < kRowCount; ++i)
      if (s[i]) rows.push_back(i);
    return rows;
  };
  // The list starts at 12, so the usual preset ticks no alarm row; those are rows 0 to 11.
  EXPECT_EQ(ticked(preset_selection(Preset::Usual)),
            (std::vector<int>{12, 13, 14, 15, 16, 18, 19, 20, 21, 24, 25, 29, 33, 34, 36, 37}));
  EXPECT_TRUE(ticked(preset_selection(Preset::None)).empty());
  std::vector<int> all;
  for (int i = 0; i < kRowCount; ++i)
    if (std::find(hidden.begin(), hidden.end(), i) == hidden.end()) all.push_back(i);
  EXPECT_EQ(ticked(preset_selection(Preset::All)), all);
  for (int h : hidden) EXPECT_FALSE(row_shown(h)) << h;
  // Unlike the All preset, the whole table includes the hidden rows: 45 rows against 45 - 14 = 31.
  EXPECT_EQ(ticked(whole_table()).size(), 45u);
}

TEST(IdentityLine, FieldsBehindTheirLabelsUntrimmed) {
  // Fields are matched to labels by position, and the label numbers skip 3 and 4: the fifth field
  // goes behind 扩展功能2 and the sixth behind 扩展功能5. No separator is added, so padding such as the
  // space in "H1.03 " must survive.
  QStringList fields = {"PQA-30", "V2.105", "H1.03 ", "HARM50", "REC64K",
                        "RS485 ", "TCP   ", "  ",     "------"};
  EXPECT_EQ(identity_line(fields),
            QString::fromUtf8("仪表型号:PQA-30软件版本:V2.105硬件版本:H1.03 扩展功能1:HARM50"
                              "扩展功能2:REC64K扩展功能5:RS485 扩展功能6:TCP   扩展功能7:  "
                              "扩展功能8:------"));
}

}  // namespace
}  // namespace pq::params

// A params file written from values read back gives the same values on the
// wire, every float32 (the sign of zero too) and every int32.
TEST(ConfigFile, WrittenValuesReadBackToTheSameWireValue) {
  using pq::params::WireKind;
  // One register of each wire kind is enough for the round trip; the asserts below guard against a
  // null slot and against a table change that swaps the kinds.
  const pq::params::ValueSlot* float_slot = pq::params::slot_for_register(66);
  const pq::params::ValueSlot* int_slot = pq::params::slot_for_register(64);
  ASSERT_TRUE(float_slot && float_slot->wire == WireKind::Float32);
  ASSERT_TRUE(int_slot && int_slot->wire == WireKind::Int32);
  const struct {
    const pq::params::ValueSlot* slot;
    double value;
  } cases[] = {
      {float_slot, -0.0},
      {float_slot, 0.0},
      {float_slot, 49.51},
      {float_slot, std::numeric_limits<float>::denorm_min()},
      {float_slot, -std::numeric_limits<float>::max()},
      {float_slot, 0.1},
      {int_slot, std::numeric_limits<std::int32_t>::min()},
      {int_slot, std::numeric_limits<std::int32_t>::max()},
      {int_slot, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The file text needs more digits than the two decimals shown in the window: format_float
    // would turn the smallest denormal into "0.0" and drop the sign of -0.0.
    const QByteArray text =
        pq::params::format_config(QStringLiteral("PQA-30"), {{c.slot, c.value}});
    QString error;
    const auto config = pq::params::parse_config(text, &error);
    ASSERT_TRUE(config) << error.toStdString();
    ASSERT_EQ(config->values.size(), 1u);
    // Comparing as doubles would not do. -0.0 == 0.0 holds, which would hide a lost sign, and 0.1
    // as a double differs from the float32 nearest to it although both send the same words.
    EXPECT_TRUE(pq::params::same_wire_value(config->values[0].value, c.value, c.slot->wire))
        << text.toStdString();
  }
}

// A float32 number is refused only when it would not round to a finite float32.
TEST(CheckedValue, Float32RangeIsWhatRoundsToAFiniteFloat) {
  using pq::params::WireKind;
  const double max = std::numeric_limits<float>::max();
  // Neighbouring float32 values just below the maximum lie 2^104 apart, so 2^103 is half a step.
  const double half_ulp = std::ldexp(1.0, 103);
  // This decimal lies slightly above the exact maximum but rounds back to it, so a plain
  // comparison with max would wrongly refuse it.
  EXPECT_TRUE(pq::params::checked_value(3.40282347e+38, WireKind::Float32).ok());
  EXPECT_TRUE(pq::params::checked_value(-(max + half_ulp / 2), WireKind::Float32).ok());
  // Exactly half a step above the maximum is a tie, and rounding to even takes it to infinity; a
  // quarter step, as in the line before, still rounds back to the maximum.
  EXPECT_FALSE(pq::params::checked_value(max + half_ulp, WireKind::Float32).ok());
  EXPECT_FALSE(pq::params::checked_value(-1e39, WireKind::Float32).ok());
}

// How a register value becomes what a control shows, and what a control holds
// becomes a register value. A failed read shows nothing (it never invents a
// 0), and a control that holds no number gives no value to write.
#pragma once

#include <QString>
#include <optional>

#include "params/param_table.h"

namespace pq::params {

// The leading number of a text: spaces skipped, then the longest prefix that
// reads as a decimal number (sign, digits, one decimal point, exponent).
// None when the text has no such prefix.
std::optional<double> leading_number(const QString& text);

// A float32 as "#########0.0#": no grouping, one or two decimals.
QString format_float(float value);

// What a read does to one control.
struct ControlUpdate {
  enum class Action {
    Keep,   // the value is one the control cannot take: leave it as it is
    Clear,  // the read failed: empty text, no selection, enable state unknown
    SetText,
    Select,    // list position `number`
    SetState,  // enable box: 0 clear, 1 ticked, 2 greyed
  };
  Action action = Action::Keep;
  QString text;
  int number = 0;
  std::optional<double> value;  // the register value read; none when the read failed

  bool operator==(const ControlUpdate&) const = default;
};

// `value` is the register value read, none when the read failed.
ControlUpdate editor_update(const SettingRow& row, std::optional<double> value);
ControlUpdate enable_update(std::optional<double> value);
ControlUpdate limit_update(std::optional<double> value);

// What an editor holds when the user clicks "设置".
struct EditorState {
  QString text;
  int position = -1;  // the selected entry; -1 with none
  bool operator==(const EditorState&) const = default;
};

// A value to write, or why there is none (the row then counts as failed and
// nothing is sent).
struct WireValue {
  std::optional<double> value;
  QString refusal;
  bool ok() const { return value.has_value(); }
};

WireValue editor_value(const SettingRow& row, const EditorState& state);
// The enable box's state; none after a failed read until the user sets it.
WireValue enable_value(std::optional<int> state);
WireValue limit_value(const QString& text);
// A number for a register of `wire` kind: finite and inside its range; int32
// values are rounded half to even.
WireValue checked_value(double number, WireKind wire);

}  // namespace pq::params

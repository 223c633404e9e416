// The instrument's parameter set as the parameter window shows it: 12 alarm
// rows (enable, upper and lower limit) and 33 setting rows, each with its
// register, caption, editor kind and list entries. The read and write
// sequences, the window and pqlink all work from this one table.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pq::params {

constexpr int kAlarmRows = 12;
constexpr int kFirstSettingRow = 12;
constexpr int kLastSettingRow = 44;
constexpr int kSettingRows = kLastSettingRow - kFirstSettingRow + 1;
constexpr int kRowCount = kLastSettingRow + 1;  // selection boxes Check2(0)..Check2(44)

// Registers 0-1 hold the page word; page 0 shows the parameters.
constexpr int kPageRegister = 0;
// Nine identity fields of 3 registers each from register 2.
constexpr int kIdentityFields = 9;
constexpr int kIdentityFirstRegister = 2;

// How an editor turns a register value into what it shows, and back.
enum class EditorKind {
  ListPosition,  // int32: the 0-based position of the selected entry
  FloatText,     // float32: the text, "#########0.0#" when read
  IntegerText,   // int32: the text in plain decimal
  CodedList,     // int32: the code each entry's text begins with
};

// How a value travels: two registers, most significant byte first.
enum class WireKind { Int32, Float32 };

struct AlarmRow {
  int index;  // r, 0..11
  QString caption;
  bool shown;
  int enable_register() const { return 128 + 6 * index; }
  int upper_register() const { return 130 + 6 * index; }
  int lower_register() const { return 132 + 6 * index; }
};

struct SettingRow {
  int index;  // i, 12..44
  int reg;    // first of its two registers
  QString caption;
  int label;  // k of the caption label Label2(k)
  EditorKind kind;
  QStringList entries;
  bool shown;
  int editor() const { return index - 11; }  // n of the editor Combo2(n)
  WireKind wire() const {
    return kind == EditorKind::FloatText ? WireKind::Float32 : WireKind::Int32;
  }
  bool is_list() const { return kind == EditorKind::ListPosition || kind == EditorKind::CodedList; }
};

// Rows 0..11, in index order.
const std::vector<AlarmRow>& alarm_rows();
// Rows 12..44, in index order (which is register order 64..116, then 126, 200..208).
const std::vector<SettingRow>& setting_rows();
const SettingRow& setting_row(int index);  // 12..44

// Whether row 0..44 is shown; hidden rows never take part in a read or write
// from the window.
bool row_shown(int index);

// One value of the table: a row and which of its values.
enum class Field { Enable, Upper, Lower, Editor };

struct ValueSlot {
  int row = -1;
  Field field = Field::Editor;
  int reg = -1;
  WireKind wire = WireKind::Int32;
  QString caption;  // the row's caption, with the column for alarm values
};

// Every value of the table in the order a transfer sends them: the alarm rows
// (enable, upper, lower), then the setting rows.
const std::vector<ValueSlot>& value_slots();
// The slot of a register, or nullptr when no value starts there.
const ValueSlot* slot_for_register(int reg);

// The identity line: each field behind its label, no separator. The labels
// are Chinese whatever the language: the journal and parameter files keep it.
QString identity_line(const QStringList& fields);

// What is shown of the table under the installed language. The table itself
// (captions, entries, identity labels) stays Chinese: parameter files and
// the journal's parameter reads keep its texts, and a coded entry's value is
// read from its Chinese.
QString shown_table_text(const QString& table_text);  // a caption or an entry
QStringList shown_entries(const SettingRow& row);
QString shown_caption(const ValueSlot& slot);  // with the column for alarm values
QString shown_identity_line(QString line);

}  // namespace pq::params

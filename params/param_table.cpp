/*
 * Builds the fixed parameter tables on first use, answers lookups into them and turns their
 * Chinese texts into the shown language. The two row builders feed alarm_rows and setting_rows;
 * make_slots flattens both into one list in transfer order, and slot_for_register indexes that
 * list by register. The tables are function-local statics that nothing here changes after
 * construction, so the references and slot pointers handed out keep their addresses while the
 * program runs. Translation happens only when a text is asked for, with the stored Chinese as the
 * lookup key.
 */
#include "params/param_table.h"

#include <QCoreApplication>
#include <map>

namespace pq::params {

namespace {

using K = EditorKind;

// Position is the value in a ListPosition row, so the order here is what the instrument receives:
// 0 for "关", 1 for "开". These four lists are constructed during static initialisation and copied
// by make_setting_rows, so setting_rows must not be called from another file's static initialiser,
// which may run before them.
const QStringList kOffOn = {QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "关")),
                            QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "开"))};
// Positions 0, 1 and 2 are the values of registers 88 and 92; reordering the texts would change
// what a selection sends.
const QStringList kStopStartClear = {QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "停止")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "启动")),
                                     QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "清零"))};
// Shared by two editor kinds that read it differently: " 6" picked in row 23 (ListPosition) stands
// for position 1, while in rows 25 and 27 (IntegerText) it stands for the number 6.
const QStringList kThreeSix = {QStringLiteral(" 3"), QStringLiteral(" 6")};
const QStringList kDisableEnable = {QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "禁用")),
                                    QStringLiteral(QT_TRANSLATE_NOOP("pq::params", "启用"))};

// Rows must stay in index order without gaps, because setting_row finds a row by its offset from
// 12. Registers follow 40 + 2 * index only up to row 38 (row 12 is 64, row 38 is 116); the rest
// break the pattern, so each is written out. In row 22, a CodedList, the leading number of an
// entry is the value: "7(A+B)" sits at position 2 but means 7.
std::vector<SettingRow> make_setting_rows() {
  // Converts the UTF-8 source text and nothing more. QT_TRANSLATE_NOOP marks a string for the
  // translation tools and leaves it unchanged, which is why the rows hold Chinese under every
  // language.
  auto s = [](const char* text) { return QString::fromUtf8(text); };
  return {
      {12, 64, s(QT_TRANSLATE_NOOP("pq::params", "电压电流倍率：")), 2, K::ListPosition, kOffOn,
       true},
      {13, 66, s(QT_TRANSLATE_NOOP("pq::params", "电压倍率：")), 3, K::FloatText, {}, true},
      {14, 68, s(QT_TRANSLATE_NOOP("pq::params", "电流倍率：")), 4, K::FloatText, {}, true},
      {15, 70, s(QT_TRANSLATE_NOOP("pq::params", "功率倍率：")), 5, K::FloatText, {}, true},
      // The entries name wiring modes and carry no number: only a typed number is a value.
      {16,
       72,
       s(QT_TRANSLATE_NOOP("pq::params", " 外接电流  传感器系数：")),
       8,
       K::FloatText,
       {s(QT_TRANSLATE_NOOP("pq::params", "三相四线，三元件")),
        s(QT_TRANSLATE_NOOP("pq::params", "三相三线，二元件")),
        s(QT_TRANSLATE_NOOP("pq::params", "三相三线，三元件")),
        s(QT_TRANSLATE_NOOP("pq::params", "一相二线，一元件"))},
       true},
      {17,
       74,
       s(QT_TRANSLATE_NOOP("pq::params", "设置同步源：")),
       6,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "电压")), s(QT_TRANSLATE_NOOP("pq::params", "电流")),
        s(QT_TRANSLATE_NOOP("pq::params", "无"))},
       false},
      {18,
       76,
       s(QT_TRANSLATE_NOOP("pq::params", "数据更新  间隔时间：")),
       7,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "0.05秒")), s(QT_TRANSLATE_NOOP("pq::params", "0.1秒")),
        s(QT_TRANSLATE_NOOP("pq::params", "0.25秒")), s(QT_TRANSLATE_NOOP("pq::params", "0.5秒")),
        s(QT_TRANSLATE_NOOP("pq::params", "1秒")), s(QT_TRANSLATE_NOOP("pq::params", "2秒")),
        s(QT_TRANSLATE_NOOP("pq::params", "5秒"))},
       true},
      {19,
       78,
       s(QT_TRANSLATE_NOOP("pq::params", "求平均是否打开：")),
       12,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "否")), s(QT_TRANSLATE_NOOP("pq::params", "是"))},
       true},
      {20,
       80,
       s(QT_TRANSLATE_NOOP("pq::params", "求平均算法：")),
       9,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "线性平均")),
        s(QT_TRANSLATE_NOOP("pq::params", "指数平均"))},
       true},
      {21,
       82,
       s(QT_TRANSLATE_NOOP("pq::params", "求平均的次数:")),
       10,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "8次")), s(QT_TRANSLATE_NOOP("pq::params", "16次")),
        s(QT_TRANSLATE_NOOP("pq::params", "32次")), s(QT_TRANSLATE_NOOP("pq::params", "64次"))},
       true},
      {22,
       84,
       s(QT_TRANSLATE_NOOP("pq::params", "设置数学运算项：")),
       13,
       K::CodedList,
       {s(QT_TRANSLATE_NOOP("pq::params", "1(电压波峰系数) ")),
        s(QT_TRANSLATE_NOOP("pq::params", "4(电流波峰系数)")), s("7(A+B)"), s("8(A-B)"),
        s("9(A×B)"), s("10(A÷B)"), s("11(A÷B2)"), s("12(A2÷B)"),
        s(QT_TRANSLATE_NOOP("pq::params", "13(平均功率)"))},
       false},
      {23, 86, s(QT_TRANSLATE_NOOP("pq::params", "设置波峰系数：")), 14, K::ListPosition, kThreeSix,
       false},
      {24, 88, s(QT_TRANSLATE_NOOP("pq::params", "积分：")), 15, K::ListPosition, kStopStartClear,
       true},
      // The entries are suggestions; the value is the number typed or picked.
      {25, 90, s(QT_TRANSLATE_NOOP("pq::params", "积分时间：")), 16, K::IntegerText, kThreeSix,
       true},
      {26, 92, s(QT_TRANSLATE_NOOP("pq::params", "数据记录：")), 17, K::ListPosition,
       kStopStartClear, false},
      {27, 94, s(QT_TRANSLATE_NOOP("pq::params", "记录时间间隔：")), 18, K::IntegerText, kThreeSix,
       false},
      {28,
       96,
       s(QT_TRANSLATE_NOOP("pq::params", "记录模式：")),
       19,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "记满停止")),
        s(QT_TRANSLATE_NOOP("pq::params", "循环记录"))},
       false},
      {29,
       98,
       s(QT_TRANSLATE_NOOP("pq::params", "谐波显示：")),
       20,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "不显")), s(QT_TRANSLATE_NOOP("pq::params", "显示"))},
       true},
      {30,
       100,
       s(QT_TRANSLATE_NOOP("pq::params", "谐波PLL源：")),
       21,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "电压")), s(QT_TRANSLATE_NOOP("pq::params", "电流"))},
       false},
      {31,
       102,
       s(QT_TRANSLATE_NOOP("pq::params", "谐波标准：")),
       22,
       K::ListPosition,
       {s("IEC"), s("CSA")},
       false},
      {32,
       104,
       s(QT_TRANSLATE_NOOP("pq::params", "电压量程：")),
       23,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "自动")), s("600V"), s("40V")},
       false},
      {33,
       106,
       s(QT_TRANSLATE_NOOP("pq::params", "电流量程：")),
       24,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "自动")), s("40A"), s("20A"), s("0.1A"),
        s(QT_TRANSLATE_NOOP("pq::params", "外接传感器"))},
       true},
      {34,
       108,
       s(QT_TRANSLATE_NOOP("pq::params", "测量模式：")),
       25,
       K::ListPosition,
       {s("0(RMS)"), s("1(AC)"), s("2(DC)")},
       true},
      {35,
       110,
       s(QT_TRANSLATE_NOOP("pq::params", "按键保护：")),
       26,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "不保护")), s(QT_TRANSLATE_NOOP("pq::params", "保护"))},
       false},
      {36,
       112,
       s(QT_TRANSLATE_NOOP("pq::params", "锁定数据：")),
       27,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "解锁")), s(QT_TRANSLATE_NOOP("pq::params", "锁定"))},
       true},
      {37, 114, s(QT_TRANSLATE_NOOP("pq::params", "最大值保持：")), 28, K::ListPosition,
       kDisableEnable, true},
      {38, 116, s(QT_TRANSLATE_NOOP("pq::params", "设置滤波：")), 29, K::ListPosition,
       kDisableEnable, false},
      {39, 126, s(QT_TRANSLATE_NOOP("pq::params", "报警总控制：")), 30, K::ListPosition, kOffOn,
       true},
      {40, 200, s(QT_TRANSLATE_NOOP("pq::params", "报警延迟次数：")), 31, K::IntegerText, {}, true},
      {41, 202, s(QT_TRANSLATE_NOOP("pq::params", "允许零点报警：")), 32, K::ListPosition, kOffOn,
       true},
      {42,
       204,
       s(QT_TRANSLATE_NOOP("pq::params", "继电器动作方式：")),
       33,
       K::ListPosition,
       {s(QT_TRANSLATE_NOOP("pq::params", "高低模式")),
        s(QT_TRANSLATE_NOOP("pq::params", "合格不合格模式"))},
       true},
      {43, 206, s(QT_TRANSLATE_NOOP("pq::params", "允许报警闪烁：")), 34, K::ListPosition, kOffOn,
       true},
      {44, 208, s(QT_TRANSLATE_NOOP("pq::params", "报警声音长度：")), 35, K::IntegerText, {}, true},
  };
}

// The order of the captions ties each one to its registers, since AlarmRow computes them from the
// index. Row 0 uses 128, 130 and 132; row 11 uses 194, 196 and 198, and its last value ends at
// 199, just below setting register 200.
std::vector<AlarmRow> make_alarm_rows() {
  const char* const captions[kAlarmRows] = {
      QT_TRANSLATE_NOOP("pq::params", "电压报警"),
      QT_TRANSLATE_NOOP("pq::params", "电流报警"),
      QT_TRANSLATE_NOOP("pq::params", "有功功率报警"),
      QT_TRANSLATE_NOOP("pq::params", "视在功率报警"),
      QT_TRANSLATE_NOOP("pq::params", "无功功率报警"),
      QT_TRANSLATE_NOOP("pq::params", "功率因数报警"),
      QT_TRANSLATE_NOOP("pq::params", "电压频率报警"),
      QT_TRANSLATE_NOOP("pq::params", "电流频率报警"),
      QT_TRANSLATE_NOOP("pq::params", "电压峰值报警"),
      QT_TRANSLATE_NOOP("pq::params", "电流峰值报警"),
      QT_TRANSLATE_NOOP("pq::params", "电压总谐波报警"),
      QT_TRANSLATE_NOOP("pq::params", "电流总谐波报警"),
  };
  std::vector<AlarmRow> rows;
  // Rows 7, 8 and 9 (current frequency, voltage peak and current peak) are hidden; the other nine
  // are shown. Hidden rows still get their slots in make_slots.
  for (int r = 0; r < kAlarmRows; ++r)
    rows.push_back({r, QString::fromUtf8(captions[r]), r < 7 || r > 9});
  return rows;
}

// A value's caption is the table's Chinese whatever the language: parameter
// files and the journal's parameter reads keep it (shown_caption translates).
std::vector<ValueSlot> make_slots() {
  std::vector<ValueSlot> table;
  // Each alarm row gives three slots, the enable as int32 and both limits as float32. Row 2, for
  // example, gives registers 140, 142 and 144.
  for (const AlarmRow& a : alarm_rows()) {
    table.push_back({a.index, Field::Enable, a.enable_register(), WireKind::Int32,
                     a.caption + QStringLiteral(" 使能")});  // untranslated: kept in files
    table.push_back({a.index, Field::Upper, a.upper_register(), WireKind::Float32,
                     a.caption + QStringLiteral(" 上限值")});  // untranslated: kept in files
    table.push_back({a.index, Field::Lower, a.lower_register(), WireKind::Float32,
                     a.caption + QStringLiteral(" 下限值")});  // untranslated: kept in files
  }
  // The 33 setting values follow the 36 alarm values, making 69 slots. The wire type comes from
  // the editor kind: row 13 is FloatText and travels as float32, row 12 is ListPosition and
  // travels as int32.
  for (const SettingRow& s : setting_rows())
    table.push_back({s.index, Field::Editor, s.reg, s.wire(), s.caption});
  return table;
}

}  // namespace

// The static is built by the first caller, and the language guarantees one initialisation even
// when several threads arrive together. Later calls return the same vector.
const std::vector<AlarmRow>& alarm_rows() {
  static const std::vector<AlarmRow> rows = make_alarm_rows();
  return rows;
}

const std::vector<SettingRow>& setting_rows() {
  static const std::vector<SettingRow> rows = make_setting_rows();
  return rows;
}

// Row 12 is element 0 and row 44 is element 32. An index outside 12..44 makes at() throw
// std::out_of_range; a negative difference becomes a huge unsigned position and throws too.
const SettingRow& setting_row(int index) { return setting_rows().at(index - kFirstSettingRow); }

// Rows below 12 are looked up among the alarms and the rest among the settings, so row 8 and row
// 17 both give false. An index outside 0..44 throws through at().
bool row_shown(int index) {
  return index < kAlarmRows ? alarm_rows().at(index).shown : setting_row(index).shown;
}

// Slots are passed around and compared by address, so the vector must not grow or be rebuilt once
// it has been handed out.
const std::vector<ValueSlot>& value_slots() {
  static const std::vector<ValueSlot> table = make_slots();
  return table;
}

// Keyed by the first register of each value: 128 finds the enable slot of row 0, while 129, its
// second half, gives nullptr. Registers must be unique in the table, because a repeated one would
// replace the earlier slot in the map without notice.
const ValueSlot* slot_for_register(int reg) {
  static const std::map<int, const ValueSlot*> by_register = [] {
    std::map<int, const ValueSlot*> map;
    for (const ValueSlot& slot : value_slots()) map[slot.reg] = &slot;
    return map;
  }();
  const auto found = by_register.find(reg);
  return found == by_register.end() ? nullptr : found->second;
}

namespace {

// The identity's labels: the line keeps them in Chinese (the journal and
// parameter files hold it); shown_identity_line translates them.
const char* const kIdentityLabels[kIdentityFields] = {
    QT_TRANSLATE_NOOP("pq::params", "仪表型号:"),  QT_TRANSLATE_NOOP("pq::params", "软件版本:"),
    QT_TRANSLATE_NOOP("pq::params", "硬件版本:"),  QT_TRANSLATE_NOOP("pq::params", "扩展功能1:"),
    QT_TRANSLATE_NOOP("pq::params", "扩展功能2:"), QT_TRANSLATE_NOOP("pq::params", "扩展功能5:"),
    QT_TRANSLATE_NOOP("pq::params", "扩展功能6:"), QT_TRANSLATE_NOOP("pq::params", "扩展功能7:"),
    QT_TRANSLATE_NOOP("pq::params", "扩展功能8:"),
};

}  // namespace

// The line carries all nine labels whatever the size of the list: a missing field leaves its label
// with nothing behind it, and fields past the ninth are ignored.
QString identity_line(const QStringList& fields) {
  QString line;
  for (int f = 0; f < kIdentityFields; ++f)
    line += QString::fromUtf8(kIdentityLabels[f]) + (f < fields.size() ? fields[f] : QString());
  return line;
}

// The text must match the marked source string exactly, spaces included, to be found. Without a
// translation, Qt returns the source text, so the Chinese is shown.
QString shown_table_text(const QString& table_text) {
  return QCoreApplication::translate("pq::params", table_text.toUtf8().constData());
}

// Keeps the count and order of the entries, so that a position in the shown list is the same
// position in the table.
QStringList shown_entries(const SettingRow& row) {
  QStringList entries;
  for (const QString& entry : row.entries) entries << shown_table_text(entry);
  return entries;
}

// An alarm slot's caption is joined from two parts and is not a translation key as a whole. The
// row's caption is therefore translated alone and put into a translated pattern, which lets a
// language place the column name before or after it.
QString shown_caption(const ValueSlot& slot) {
  // Setting captions are keys as they stand. They must leave here, because their rows 12..44 lie
  // beyond the alarm table and at() would throw below.
  if (slot.field == Field::Editor) return shown_table_text(slot.caption);
  const QString row = shown_table_text(alarm_rows().at(slot.row).caption);
  switch (slot.field) {
    case Field::Enable:
      return QCoreApplication::translate("pq::params", "%1 使能").arg(row);
    case Field::Upper:
      return QCoreApplication::translate("pq::params", "%1 上限值").arg(row);
    // Only Field::Lower arrives here, as Editor has already returned.
    default:
      return QCoreApplication::translate("pq::params", "%1 下限值").arg(row);
  }
}

// Works on its own copy and replaces each label wherever it occurs, leaving the field texts
// between them as they are. A line without these labels comes back unchanged.
QString shown_identity_line(QString line) {
  for (const char* label : kIdentityLabels)
    line.replace(QString::fromUtf8(label), shown_table_text(QString::fromUtf8(label)));
  return line;
}

}  // namespace pq::params

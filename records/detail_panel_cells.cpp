/*
 * Maps one row of the record list onto the fixed cells of the detail panel. Two tables, built on
 * first use and then shared, drive everything: the labels, and the value cells with the list
 * column each one takes. The panel sheet is designed once from both tables. After that a list row
 * is read into numbers, and each value cell turns its number into a number, a word or a harmonic
 * text before it is written. Since the formats are set only at design time, the sheet must be
 * designed before a record is shown.
 */
#include "records/detail_panel_cells.h"

#include <QCoreApplication>
#include <QLocale>

#include "platform/number_format.h"

namespace pq::records {

namespace {

const QString kTwoDecimals = QStringLiteral("0.00");
const QString kThreeToSix = QStringLiteral("0.000###");
const QString kGeneral;

// The 50 voltage columns run from 37 to 86 and the current ones from 87 to 136. panel_cell_value
// relies on the two blocks adjoining to tell them apart.
constexpr int kHarmonicOrders = 50;
constexpr int kVoltageHarmonicsColumn = 37;
constexpr int kCurrentHarmonicsColumn = 87;
// At six orders to a row, 50 orders take nine rows: voltage fills rows 14 to 22, leaving row 23
// for the current heading, and current fills rows 24 to 32, the last of the panel.
constexpr int kVoltageHarmonicsRow = 14;
constexpr int kCurrentHarmonicsRow = 24;

}  // namespace

ListRow read_list_row(const Workbook& list, int sheet, int row) {
  ListRow out;
  for (int column = 1; column <= kListRowColumns; ++column) {
    switch (list.kind(sheet, row, column)) {
      case CellKind::Number:
        out.cells[column - 1] = list.number(sheet, row, column);
        break;
      case CellKind::Text: {
        bool ok = false;
        // The C locale reads "230.5" alike under every system language; blanks around the number
        // are dropped first.
        const double value =
            QLocale::c().toDouble(list.raw_text(sheet, row, column).trimmed(), &ok);
        if (ok) out.cells[column - 1] = value;
        break;
      }
      case CellKind::Empty:
        break;
    }
  }
  return out;
}

// The table keeps the Chinese source text, which is also the lookup key for translation;
// design_panel_sheet translates it.
const std::vector<PanelLabel>& panel_labels() {
  static const std::vector<PanelLabel> labels = [] {
    const char* const grid[][3] = {
        {QT_TRANSLATE_NOOP("pq::records", "电压(V):"), QT_TRANSLATE_NOOP("pq::records", "电流(A):"),
         QT_TRANSLATE_NOOP("pq::records", "功率(W)")},
        {QT_TRANSLATE_NOOP("pq::records", "无功(Var)"),
         QT_TRANSLATE_NOOP("pq::records", "视在(Va):"),
         QT_TRANSLATE_NOOP("pq::records", "功率因数:")},
        {QT_TRANSLATE_NOOP("pq::records", "电压频率:"),
         QT_TRANSLATE_NOOP("pq::records", "电压峰值+:"),
         QT_TRANSLATE_NOOP("pq::records", "电流峰值+:")},
        {QT_TRANSLATE_NOOP("pq::records", "电流频率:"),
         QT_TRANSLATE_NOOP("pq::records", "电压峰值-:"),
         QT_TRANSLATE_NOOP("pq::records", "电流峰值-:")},
        {QT_TRANSLATE_NOOP("pq::records", "功率峰值+:"),
         "THD-U:", QT_TRANSLATE_NOOP("pq::records", "电压波峰系数:")},
        {QT_TRANSLATE_NOOP("pq::records", "功率峰值-:"),
         "THD-I:", QT_TRANSLATE_NOOP("pq::records", "电流波峰系数:")},
        {QT_TRANSLATE_NOOP("pq::records", "总有功电能:"),
         QT_TRANSLATE_NOOP("pq::records", "正有功电能:"),
         QT_TRANSLATE_NOOP("pq::records", "负有功电能:")},
        {QT_TRANSLATE_NOOP("pq::records", "总安时:"), QT_TRANSLATE_NOOP("pq::records", "正安时:"),
         QT_TRANSLATE_NOOP("pq::records", "负安时:")},
        {QT_TRANSLATE_NOOP("pq::records", "积分时间:"),
         QT_TRANSLATE_NOOP("pq::records", "特殊信息:"), ""},
    };
    std::vector<PanelLabel> out;
    // Grid entry (i, j) lands on panel row i + 2, so i = 0, j = 1 goes to row 2, column 4, with
    // its value in column 5. An empty entry gets no label.
    const int columns[] = {1, 4, 6};
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 3; ++j)
        if (*grid[i][j]) out.push_back({i + 2, columns[j], QString::fromUtf8(grid[i][j])});
    out.push_back(
        {12, 1, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "1~~50次谐波数据 %   "))});
    out.push_back({13, 1, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "电压谐波"))});
    out.push_back({13, 2, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "THDu："))});
    out.push_back({13, 4, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "基波电压："))});
    out.push_back({13, 6, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "电压："))});
    out.push_back({23, 1, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "电流谐波"))});
    out.push_back({23, 2, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "THDi："))});
    out.push_back({23, 4, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "基波电流："))});
    out.push_back({23, 6, QString::fromUtf8(QT_TRANSLATE_NOOP("pq::records", "电流："))});
    return out;
  }();
  return labels;
}

// Each entry gives panel row, panel column, list column, kind and format. List columns 1, 8, 32
// and 36 have no cell here.
const std::vector<PanelValueCell>& panel_value_cells() {
  static const std::vector<PanelValueCell> cells = [] {
    using K = PanelCellKind;
    std::vector<PanelValueCell> out = {
        {2, 3, 2, K::Number, kTwoDecimals},  {2, 5, 3, K::Number, kThreeToSix},
        {2, 7, 4, K::Number, kThreeToSix},   {3, 3, 5, K::Number, kThreeToSix},
        {3, 5, 6, K::Number, kThreeToSix},   {3, 7, 7, K::Number, kTwoDecimals},
        {4, 3, 9, K::Number, kTwoDecimals},  {5, 3, 10, K::Number, kTwoDecimals},
        {4, 5, 11, K::Number, kTwoDecimals}, {5, 5, 12, K::Number, kTwoDecimals},
        {4, 7, 13, K::Number, kThreeToSix},  {5, 7, 14, K::Number, kThreeToSix},
        {6, 3, 15, K::Number, kTwoDecimals}, {7, 3, 16, K::Number, kTwoDecimals},
        {6, 7, 17, K::Number, kTwoDecimals}, {7, 7, 18, K::Number, kTwoDecimals},
        {6, 5, 19, K::Number, kTwoDecimals}, {7, 5, 20, K::Number, kTwoDecimals},
        {10, 3, 21, K::Number, kGeneral},    {8, 3, 22, K::Number, kTwoDecimals},
        {8, 5, 23, K::Number, kTwoDecimals}, {8, 7, 24, K::Number, kTwoDecimals},
        {9, 3, 25, K::Number, kTwoDecimals}, {9, 5, 26, K::Number, kTwoDecimals},
        {9, 7, 27, K::Number, kTwoDecimals}, {11, 1, 28, K::Text, {}},
        {10, 5, 137, K::Text, {}},           {13, 3, 29, K::Number, kGeneral},
        {13, 5, 30, K::Number, kGeneral},    {13, 7, 31, K::Number, kGeneral},
        {23, 3, 33, K::Number, kGeneral},    {23, 5, 34, K::Number, kGeneral},
        {23, 7, 35, K::Number, kGeneral},
    };
    // Orders fill columns 2 to 7, then the next row: k = 7 is order 8, from list column 44, at row
    // 15, column 3.
    for (int k = 0; k < kHarmonicOrders; ++k)
      out.push_back(
          {k / 6 + kVoltageHarmonicsRow, k % 6 + 2, kVoltageHarmonicsColumn + k, K::Text, {}});
    for (int k = 0; k < kHarmonicOrders; ++k)
      out.push_back(
          {k / 6 + kCurrentHarmonicsRow, k % 6 + 2, kCurrentHarmonicsColumn + k, K::Text, {}});
    return out;
  }();
  return cells;
}

Workbook design_panel_sheet() {
  Workbook panel;
  // The labels are kept in Chinese and shown in the program's language.
  for (const PanelLabel& label : panel_labels())
    panel.set_text(1, label.row, label.column,
                   QCoreApplication::translate("pq::records", label.text.toUtf8().constData()));
  // Formats are set here once; show_record writes values only.
  for (const PanelValueCell& cell : panel_value_cells())
    if (cell.kind == PanelCellKind::Number && !cell.format.isEmpty())
      panel.set_format(1, cell.row, cell.column, cell.format);
  return panel;
}

QString standard_text(double code) {
  return code > 0 ? QStringLiteral("CSA") : QStringLiteral("IEC");
}

QString mode_text(double code) {
  static const char* const kModes[] = {"RMS", "AC", "DC", "V-MEAN"};
  // The code is compared as a double, not cut to an integer, so 2 gives "DC" while 2.5 matches
  // nothing.
  for (int i = 0; i < 4; ++i)
    if (code == i) return QString::fromLatin1(kModes[i]);
  return {};
}

QString harmonic_text(int order, double value) {
  return format_number(order, QStringLiteral("00:")) +
         format_number(value, QStringLiteral("######0.00"));
}

PanelCellValue panel_cell_value(const PanelValueCell& cell, const ListRow& row) {
  PanelCellValue out;
  const std::optional<double> value = row.at(cell.list_column);
  if (!value) return out;  // nothing in the list: the panel cell is cleared
  if (cell.kind == PanelCellKind::Number) {
    out.number = *value;
  } else if (cell.list_column == 28) {
    out.text = standard_text(*value);
  } else if (cell.list_column == 137) {
    out.text = mode_text(*value);
  } else {
    // Every text cell other than columns 28 and 137 is taken for a harmonic, so a new kind of text
    // needs its own branch above. List column 44 gives voltage order 44 - 37 + 1 = 8, and column
    // 87 gives current order 1.
    const bool voltage = cell.list_column < kCurrentHarmonicsColumn;
    const int first = voltage ? kVoltageHarmonicsColumn : kCurrentHarmonicsColumn;
    out.text = harmonic_text(cell.list_column - first + 1, *value);
  }
  return out;
}

// Every value cell is written or cleared, so nothing of the record shown before remains. The
// caller must tell the table model about the change, as DetailPanel::show_row does.
void show_record(Workbook& panel, const ListRow& row) {
  for (const PanelValueCell& cell : panel_value_cells()) {
    const PanelCellValue value = panel_cell_value(cell, row);
    if (value.number)
      panel.set_number(1, cell.row, cell.column, *value.number);
    else
      panel.set_text(1, cell.row, cell.column, value.text);  // "" clears, keeping the format
  }
}

}  // namespace pq::records

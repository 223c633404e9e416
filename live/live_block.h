// The instrument's block of live measurements: 54 registers from 256, 27
// floats. Eleven of them are shown in the live panel and logged.
#pragma once

#include <QString>
#include <array>

namespace pq::live {

inline constexpr int kFirstRegister = 256;
inline constexpr int kRegisterCount = 54;
inline constexpr int kValueCount = 27;

struct LiveValue {
  int index;           // position in the block
  const char* label;   // the live panel's label of the value (value_label)
  int row, col;        // live panel cell
  const char* format;  // number format of the cell
  int log_column;      // column of the log table
};

// In the order the poll writes them.
inline constexpr std::array<LiveValue, 11> kLiveValues{{
    {0, QT_TRANSLATE_NOOP("pq::live", "电压(V):"), 2, 3, "######0.00", 2},
    {1, QT_TRANSLATE_NOOP("pq::live", "电流(A):"), 2, 5, "######0.00000", 3},
    {2, QT_TRANSLATE_NOOP("pq::live", "功率(W)"), 2, 7, "######0.00", 4},
    {3, QT_TRANSLATE_NOOP("pq::live", "无功(Var)"), 2, 9, "######0.00", 5},
    {4, QT_TRANSLATE_NOOP("pq::live", "视在(Va):"), 3, 3, "######0.00", 6},
    {5, QT_TRANSLATE_NOOP("pq::live", "功率因数:"), 3, 5, "######0.00000", 7},
    {7, QT_TRANSLATE_NOOP("pq::live", "电压频率:"), 5, 3, "######0.00", 9},
    {17, "THD-U:", 11, 3, "######0.00", 19},
    {18, "THD-I:", 12, 3, "######0.00", 20},
    {19, QT_TRANSLATE_NOOP("pq::live", "积分时间:"), 8, 9, "######0.00", 21},
    {20, QT_TRANSLATE_NOOP("pq::live", "总有功电能:"), 8, 3, "######0.00", 22},
}};

// Headings of the log table's 27 columns (row 1 of sheet "数据").
inline constexpr int kLogColumns = 27;
extern const std::array<const char*, kLogColumns> kLogHeadings;
inline constexpr const char* kLogSheetName = QT_TRANSLATE_NOOP("pq::live", "数据");
inline constexpr int kLogLastRow = 65536;

// The tables hold the Chinese; these give the texts in the program's
// language for what is shown or exported.
QString value_label(const LiveValue& value);
QString log_heading(int col);  // 1-based, as the log table's columns
QString log_sheet_name();

}  // namespace pq::live

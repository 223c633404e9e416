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
  int index;            // position in the block
  const char* label;    // the live panel's label of the value
  int row, col;         // live panel cell
  const char* format;   // number format of the cell
  int log_column;       // column of the log table
};

// In the order the poll writes them.
inline constexpr std::array<LiveValue, 11> kLiveValues{{
    {0, "电压(V):", 2, 3, "######0.00", 2},
    {1, "电流(A):", 2, 5, "######0.00000", 3},
    {2, "功率(W)", 2, 7, "######0.00", 4},
    {3, "无功(Var)", 2, 9, "######0.00", 5},
    {4, "视在(Va):", 3, 3, "######0.00", 6},
    {5, "功率因数:", 3, 5, "######0.00000", 7},
    {7, "电压频率:", 5, 3, "######0.00", 9},
    {17, "THD-U:", 11, 3, "######0.00", 19},
    {18, "THD-I:", 12, 3, "######0.00", 20},
    {19, "积分时间:", 8, 9, "######0.00", 21},
    {20, "总有功电能:", 8, 3, "######0.00", 22},
}};

// Headings of the log table's 27 columns (row 1 of sheet "数据").
inline constexpr int kLogColumns = 27;
extern const std::array<const char*, kLogColumns> kLogHeadings;
inline constexpr const char* kLogSheetName = "数据";
inline constexpr int kLogLastRow = 65536;

}  // namespace pq::live

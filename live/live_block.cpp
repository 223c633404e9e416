/*
 * Keeps the log table's headings as Chinese source texts and looks up labels, headings and the
 * sheet name in the program's language on each call. The table entries are only marked for
 * translation, so the lookups must use the same "pq::live" context.
 */
#include "live/live_block.h"

#include <QCoreApplication>

namespace pq::live {

// Position decides the column: element 21 heads column 22, where kLiveValues logs value 20. The
// double spaces and the line break belong to the lookup key, so editing them loses the
// translation.
const std::array<const char*, kLogColumns> kLogHeadings{{
    QT_TRANSLATE_NOOP("pq::live", "时间"),
    QT_TRANSLATE_NOOP("pq::live", "电压(V)"),
    QT_TRANSLATE_NOOP("pq::live", "电流(A)"),
    QT_TRANSLATE_NOOP("pq::live", "有功功率   (W)"),
    QT_TRANSLATE_NOOP("pq::live", "无功功率(Var)\n"),
    QT_TRANSLATE_NOOP("pq::live", "视在功率(VA)"),
    QT_TRANSLATE_NOOP("pq::live", "功率因数"),
    QT_TRANSLATE_NOOP("pq::live", "夹角(I-U)"),
    QT_TRANSLATE_NOOP("pq::live", "电压频率"),
    QT_TRANSLATE_NOOP("pq::live", "电流频率"),
    QT_TRANSLATE_NOOP("pq::live", "电压峰值+"),
    QT_TRANSLATE_NOOP("pq::live", "电压峰值-"),
    QT_TRANSLATE_NOOP("pq::live", "电流峰值+"),
    QT_TRANSLATE_NOOP("pq::live", "电流峰值-"),
    QT_TRANSLATE_NOOP("pq::live", "功率峰值+"),
    QT_TRANSLATE_NOOP("pq::live", "功率峰值-"),
    QT_TRANSLATE_NOOP("pq::live", "电压波峰系数"),
    QT_TRANSLATE_NOOP("pq::live", "电流波峰系数"),
    "THD-U",
    "THD-I",
    QT_TRANSLATE_NOOP("pq::live", "积分时间"),
    QT_TRANSLATE_NOOP("pq::live", "总有功电能"),
    QT_TRANSLATE_NOOP("pq::live", "正有功电能"),
    QT_TRANSLATE_NOOP("pq::live", "负有功电能"),
    QT_TRANSLATE_NOOP("pq::live", "总安时"),
    QT_TRANSLATE_NOOP("pq::live", "正安时"),
    QT_TRANSLATE_NOOP("pq::live", "负安时"),
}};

QString value_label(const LiveValue& value) {
  return QCoreApplication::translate("pq::live", value.label);
}

// `col` must be 1 to kLogColumns; the index is not checked.
QString log_heading(int col) {
  return QCoreApplication::translate("pq::live", kLogHeadings[static_cast<std::size_t>(col - 1)]);
}

QString log_sheet_name() { return QCoreApplication::translate("pq::live", kLogSheetName); }

}  // namespace pq::live

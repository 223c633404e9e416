/*
 * Puts Chinese captions made elsewhere into the program's language by looking them up in a fixed
 * table. The table both marks the texts for the translation tools and decides which texts are
 * translated at all. Anything not found in it passes through unchanged.
 */
#include "journal_window/shown_captions.h"

#include <QCoreApplication>
#include <iterator>

namespace pq::journal_window {

namespace {

// An entry must equal the caption character for character, units and brackets included: "电压(V)"
// and "电压" are two entries. When a caption changes where it is made, its entry here has to change
// too, or the window goes on showing the Chinese text. The context must stay the one
// shown_caption() passes to translate().
const char* const kCaptions[] = {
    // The run kinds (run_export/run_kinds.h), by the captions they have.
    QT_TRANSLATE_NOOP("pq::journal_window", "巡检"),
    QT_TRANSLATE_NOOP("pq::journal_window", "数据记录"),
    QT_TRANSLATE_NOOP("pq::journal_window", "谐波"),
    QT_TRANSLATE_NOOP("pq::journal_window", "参数"),
    // A run's clean end (journal::run_state_text).
    QT_TRANSLATE_NOOP("pq::journal_window", "进行中"),
    QT_TRANSLATE_NOOP("pq::journal_window", "是"),
    QT_TRANSLATE_NOOP("pq::journal_window", "否"),
    // The live panel's labels without their colon (live::kLiveValues).
    QT_TRANSLATE_NOOP("pq::journal_window", "电压(V)"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流(A)"),
    QT_TRANSLATE_NOOP("pq::journal_window", "功率(W)"),
    QT_TRANSLATE_NOOP("pq::journal_window", "无功(Var)"),
    QT_TRANSLATE_NOOP("pq::journal_window", "视在(Va)"),
    QT_TRANSLATE_NOOP("pq::journal_window", "功率因数"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电压频率"),
    QT_TRANSLATE_NOOP("pq::journal_window", "积分时间"),
    QT_TRANSLATE_NOOP("pq::journal_window", "总有功电能"),
    // The journal's values by their export headings without the unit
    // (run_export::run_export_headings), those not named above.
    QT_TRANSLATE_NOOP("pq::journal_window", "电压"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流"),
    QT_TRANSLATE_NOOP("pq::journal_window", "有功功率"),
    QT_TRANSLATE_NOOP("pq::journal_window", "无功功率"),
    QT_TRANSLATE_NOOP("pq::journal_window", "视在功率"),
    QT_TRANSLATE_NOOP("pq::journal_window", "夹角"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流频率"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电压峰值+"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电压峰值-"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流峰值+"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流峰值-"),
    QT_TRANSLATE_NOOP("pq::journal_window", "功率峰值+"),
    QT_TRANSLATE_NOOP("pq::journal_window", "功率峰值-"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电压波峰系数"),
    QT_TRANSLATE_NOOP("pq::journal_window", "电流波峰系数"),
    QT_TRANSLATE_NOOP("pq::journal_window", "正有功电能"),
    QT_TRANSLATE_NOOP("pq::journal_window", "负有功电能"),
    QT_TRANSLATE_NOOP("pq::journal_window", "总安时"),
    QT_TRANSLATE_NOOP("pq::journal_window", "正安时"),
    QT_TRANSLATE_NOOP("pq::journal_window", "负安时"),
    QT_TRANSLATE_NOOP("pq::journal_window", "值26"),
};

}  // namespace

// Compares whole texts, so callers first strip what the table leaves out, as the journal window
// does with the colon of the live labels. Where no translation is loaded, translate() gives the
// caption itself back.
QString shown_caption(const QString& text) {
  for (const char* caption : kCaptions)
    if (text == QString::fromUtf8(caption))
      return QCoreApplication::translate("pq::journal_window", caption);
  return text;
}

}  // namespace pq::journal_window

// The words of a power-quality report: the label of polled values, the
// verdicts and a limit's band as text.
#pragma once

#include <QString>

#include "quality/harmonic_judgement.h"
#include "quality/supply_limits.h"

namespace pq::quality {

// The texts below are written in Chinese and come in the program's language.
// "统计对象为轮询所得的值（非标准规定的10分钟聚合值）".
QString polled_values_label();
// "合格", "不合格", "无限值", "无数据".
QString verdict_text_zh(Verdict v);
// "±7%", "-10%～+7%", "≤5%", "正负偏差绝对值之和≤10%", with "（95%的值）" when
// the limit holds only a share of the values.
QString limit_text(const DeviationLimit& l, int decimals);

}  // namespace pq::quality

/*
 * Words the verdicts and limits of the statistics in the program's language; limit_text picks its
 * form from the fields a limit has set.
 */
#include "quality/statistics_text.h"

#include <QCoreApplication>

namespace pq::quality {

namespace {

QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

}  // namespace

QString polled_values_label() {
  return QCoreApplication::translate("pq::quality",
                                     "统计对象为轮询所得的值（非标准规定的10分钟聚合值）");
}

QString verdict_text_zh(Verdict v) {
  switch (v) {
    case Verdict::kComplies:
      return QCoreApplication::translate("pq::quality", "合格");
    case Verdict::kExceeds:
      return QCoreApplication::translate("pq::quality", "不合格");
    case Verdict::kNoLimit:
      return QCoreApplication::translate("pq::quality", "无限值");
    case Verdict::kNotMeasured:
      return QCoreApplication::translate("pq::quality", "无数据");
  }
  return {};
}

QString limit_text(const DeviationLimit& l, int decimals) {
  // A span limit is worded on its own: edges and share are not looked at, and the number has no
  // decimals whatever the argument.
  if (l.span)
    return QCoreApplication::translate("pq::quality", "正负偏差绝对值之和≤%1%2")
        .arg(number(*l.span, 0), l.unit);
  QString text;
  // Edges of -7 and 7 give "±7%"; -10 and 7 give "-10%～+7%", where the minus comes from the number
  // and the plus from the pattern.
  if (l.low && l.high && *l.low == -*l.high)
    text = QStringLiteral("±%1%2").arg(number(*l.high, decimals), l.unit);
  else if (l.low && l.high)
    text = QCoreApplication::translate("pq::quality", "%1%3～+%2%3")
               .arg(number(*l.low, decimals), number(*l.high, decimals), l.unit);
  else if (l.high)
    text = QStringLiteral("≤%1%2").arg(number(*l.high, decimals), l.unit);
  // 95 %, 99.5 %: as many decimals as the share has.
  if (l.share < 1.0)
    text = QCoreApplication::translate("pq::quality", "%1（%2%的值）")
               .arg(text, QString::number(l.share * 100, 'g', 4));
  return text;
}

}  // namespace pq::quality

/*
 * Turns a finished harmonic judgement into text, without judging anything again. The table prints
 * the THD and each order through one row format, while the single line reports only the worst
 * value, in translatable text. Both rely on order 0 standing for the total distortion.
 */
#include "quality/judgement_text.h"

#include <QCoreApplication>

namespace pq::quality {

namespace {

QString order_name(int order) {
  return order == 0 ? QStringLiteral("THD") : QString::number(order);
}

QString order_name_zh(int order) {
  return order == 0 ? QStringLiteral("THD")
                    : QCoreApplication::translate("pq::quality", "%1次").arg(order);
}

QString number(double v) { return QString::number(v, 'f', 2); }

// A value that was not measured keeps the margin's default of 0, which would read as exactly at
// the limit, so a dash is printed instead.
QString row(const JudgedValue& v) {
  const QString limit = v.limit ? number(*v.limit) : QStringLiteral("-");
  const QString margin =
      v.limit && v.verdict != Verdict::kNotMeasured ? number(v.margin) : QStringLiteral("-");
  return QStringLiteral("%1 %2 %3 %4 %5")
      .arg(order_name(v.order), 5)
      .arg(number(v.measured), 10)
      .arg(limit, 8)
      .arg(margin, 8)
      .arg(verdict_word(v.verdict));
}

}  // namespace

QString verdict_word(Verdict v) {
  switch (v) {
    case Verdict::kComplies:
      return QStringLiteral("ok");
    case Verdict::kExceeds:
      return QStringLiteral("OVER");
    case Verdict::kNoLimit:
      return QStringLiteral("-");
    case Verdict::kNotMeasured:
      return QStringLiteral("n/a");
  }
  return {};
}

QStringList judgement_table(const HarmonicLimits& limits, const HarmonicJudgement& j) {
  QStringList lines;
  lines << QStringLiteral("%1 (%2)").arg(limits.title, limits.source);
  // These widths must match those in row(), or the header no longer stands over its columns.
  lines << QStringLiteral("%1 %2 %3 %4 %5")
               .arg(QStringLiteral("order"), 5)
               .arg(QStringLiteral("measured%"), 10)
               .arg(QStringLiteral("limit%"), 8)
               .arg(QStringLiteral("margin"), 8)
               .arg(QStringLiteral("verdict"));
  lines << row(j.thd);
  for (const auto& v : j.orders) lines << row(v);
  lines << (j.complies ? QStringLiteral("complies") : QStringLiteral("over the limit"));
  return lines;
}

// worst is empty when no measured value has a limit, so it is tested before it is used.
QString judgement_line(const HarmonicLimits& limits, const HarmonicJudgement& j) {
  if (!j.worst)
    return QCoreApplication::translate("pq::quality", "%1：无可判定的值").arg(limits.title);
  if (j.complies) {
    return QCoreApplication::translate("pq::quality", "%1：合格，最接近限值的是 %2（余量 %3%）")
        .arg(limits.title, order_name_zh(j.worst->order), number(j.worst->margin));
  }
  // A margin over the limit is negative, so it is negated for display: 4.05 against 3.20 has
  // margin -0.85 and shows as 0.85.
  return QCoreApplication::translate("pq::quality", "%1：不合格，超限最多的是 %2（超出 %3%）")
      .arg(limits.title, order_name_zh(j.worst->order), number(-j.worst->margin));
}

}  // namespace pq::quality

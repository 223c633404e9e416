// A harmonic judgement as text: the table pqlink prints and the one line the
// harmonics window shows.
#pragma once

#include <QString>
#include <QStringList>

#include "quality/harmonic_judgement.h"

namespace pq::quality {

// "ok", "OVER", "-" (no limit), "n/a" (not measured): for scripts and eyes.
QString verdict_word(Verdict v);
// Header, the THD line, then one line per order: order, measured %, limit %,
// margin, verdict, in aligned columns.
QStringList judgement_table(const HarmonicLimits& limits, const HarmonicJudgement& j);
// "GB/T 14549-1993 10 kV：合格，最接近限值的是 5次（余量 0.85%）" or
// "…：不合格，超限最多的是 THD（超出 1.20%）".
QString judgement_line(const HarmonicLimits& limits, const HarmonicJudgement& j);

}  // namespace pq::quality

// The harmonic table judged against a standard, as the second sheet of the
// harmonics window's export: the standard and its source, the verdict line,
// then THDu and orders 2-50 with measured value, limit, margin and verdict.
#pragma once

#include <QString>

#include "platform/workbook.h"
#include "quality/harmonic_judgement.h"

namespace pq::harmonics {

// The sheet's name, in the language of the program.
QString limit_sheet_name();

// "合格", "超限", "无限值", "未测得".
QString verdict_text(quality::Verdict verdict);

// Adds the sheet after the workbook's last one; returns its number.
int add_limit_sheet(Workbook& book, const quality::HarmonicLimits& limits,
                    const quality::HarmonicJudgement& judgement);

}  // namespace pq::harmonics

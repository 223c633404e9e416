// Sheet names as Excel accepts them: at most 31 characters, none of
// : \ / ? * [ ], no apostrophe at either end, not empty, and unique without
// regard to case.
#pragma once

#include <QString>
#include <QStringList>

namespace pq {

class Workbook;

// Forbidden characters become "_"; an empty name becomes "SheetN" (N its
// number); a repeated name gets "(2)", "(3)"... within the 31 characters.
QStringList excel_sheet_names(const QStringList& names);
QStringList excel_sheet_names(const Workbook& wb);

}  // namespace pq

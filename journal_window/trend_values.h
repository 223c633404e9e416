// The 27 values a patrol keeps per poll as the journal's trend names them:
// the export's heading without its unit, and the unit where one is known.
#pragma once

#include <QString>

namespace pq::journal_window {

QString trend_value_name(int value);
QString trend_value_unit(int value);
// "电压 (V)", or the name alone without a unit.
QString trend_value_title(int value);

}  // namespace pq::journal_window

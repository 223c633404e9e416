// The needle gauge's drawing: dial background, value sector, border, ticks,
// needle and value text, in that order, onto a painter in the control's
// client coordinates.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QString>

#include "widgets/gauge_math.h"
#include "widgets/gauge_state.h"

namespace pq::gauge {

// The value as drawn: kept inside Min..Max even when a later Min or Max left
// the stored value outside.
int shown_value(const GaugeState& s);

// Where the shown value lies between Min and Max (0..1); 0 without a range.
double value_fraction(const GaugeState& s);

// The value text: a whole percentage ("13%") or the plain value.
QString value_text(const GaugeState& s);

// The stops with system colours resolved in `palette`.
Stops translated_stops(const GaugeState& s, const QPalette& palette);

// Draws everything but the background. Nothing when the radius is 0 or less.
void draw_dial(QPainter& painter, const GaugeState& s, const Stops& stops, const QPalette& palette);

}  // namespace pq::gauge

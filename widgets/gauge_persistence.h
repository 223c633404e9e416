// Saving and loading the needle gauge's properties in a property bag. Lengths
// are saved in twips, the pixel count times the screen's twips per pixel (15
// at 96 dpi), and loaded back by whole division by the same factor.
#pragma once

#include <QStringList>

#include "widgets/gauge_property_bag.h"
#include "widgets/gauge_state.h"

namespace pq::gauge {

// 1440 divided by the primary screen's dots per inch; 15 without a screen.
int screen_twips_per_pixel();

void write_state(const GaugeState& state, int twips_per_pixel, PropertyBag& bag);

// Overwrites `state` key by key: a key the bag lacks gets its default, a key
// whose text cannot be read keeps the default and is named in the result.
// The ranges the setters enforce are enforced here too.
QStringList read_state(const PropertyBag& bag, int twips_per_pixel, GaugeState& state);

}  // namespace pq::gauge

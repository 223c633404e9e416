/*
 * Describes each setting of GaugeState as one row of a constant table, so that code can list,
 * find, read or save the settings without naming each field itself. A row ties a property name and
 * its saved key to a pointer to member, which works on a GaugeState only once the caller supplies
 * an object. The table holds no gauge values and never changes. Callers either walk it through
 * property_infos or fetch one row with find_property; both hand out the table's own rows, not
 * copies.
 */
#include "widgets/gauge_state.h"

#include <cstring>

namespace pq::gauge {

namespace {

using S = GaugeState;

// Row order is the save order, so moving a row changes the order in which property_infos presents
// it. Name and key differ in two rows: value is saved as Value, and ShowBorder as Border. The
// member's declared type picks the variant alternative, so changing a field's type in GaugeState
// also changes what visitors of the row receive. Rows without a last entry are Saved::Plain. A
// Twips row holds pixels in memory: at 15 twips per pixel, a Radius of 25 stands for 375 in the
// saved form.
constexpr PropertyInfo kProperties[] = {
    {"value", "Value", "Current value (between Min & Max)", &S::value},
    {"Min", "Min", "Lowest allowable value", &S::Min},
    {"Max", "Max", "Highest allowable value", &S::Max},
    {"OffsetAngle", "OffsetAngle", "Starting angle (for minimum value)", &S::OffsetAngle},
    {"Span", "Span", "Arc in degrees of the meter (360 = full circle)", &S::Span},
    {"Clockwise", "Clockwise", "Clockwise/counterclockwise rotation", &S::Clockwise},
    {"XCenter", "XCenter", "Left/right center of circle", &S::XCenter, Saved::Twips},
    {"YCenter", "YCenter", "Top/bottom center of circle", &S::YCenter, Saved::Twips},
    {"Radius", "Radius", "Radius of circle or arc", &S::Radius, Saved::Twips},
    {"AutoSize", "AutoSize", "Center and size the circle as the control is resized", &S::AutoSize},
    {"ShowArc", "ShowArc", "Draw a colored arc from the minimum value to the current value",
     &S::ShowArc},
    {"ShowZeroLine", "ShowZeroLine", "Show/Hide arc when value is at minimum value",
     &S::ShowZeroLine},
    {"ShowNeedle", "ShowNeedle",
     "Draws a line of a different color at the top of the arc (current value)", &S::ShowNeedle},
    {"ShowCircle", "ShowCircle",
     "Fill in the area of the circle/arc underneath the value arc or needle", &S::ShowCircle},
    {"ShowBorder", "Border", "Draw a border on the circle or arc", &S::ShowBorder},
    {"BorderWidth", "BorderWidth", "Width of border, if shown", &S::BorderWidth},
    {"BorderColor", "BorderColor", "Color of Border", &S::BorderColor},
    {"CircleColor", "CircleColor", "Background color of circle (area above current value)",
     &S::CircleColor},
    {"NeedleColor", "NeedleColor", "Color of needle (line at current value)", &S::NeedleColor},
    {"StartColor", "StartColor", "Solid color, or start color (low values) for gradients and fades",
     &S::StartColor},
    {"MidColor", "MidColor", "Middle color (50%) for tricolor gradients and fades", &S::MidColor},
    {"EndColor", "EndColor", "Ending color (high values) for gradients and fades", &S::EndColor},
    {"Tricolor", "Tricolor", "Use/Don't use Midcolor in fades & gradients", &S::Tricolor},
    {"Gradient", "Gradient", "Blend colors along the arc as a gradient", &S::Gradient},
    {"Fade", "Fade", "Change solid color of arc as value changes", &S::Fade},
    {"TickStyle", "TickStyle", "Tick shape", &S::TickStyle},
    {"TickPosition", "TickPosition", "Location of ticks", &S::TickPosition},
    {"TickFrequency", "TickFrequency", "Interval to draw ticks (relative to value, not angle)",
     &S::TickFrequency},
    {"TickSize", "TickSize", "Size or length of tick", &S::TickSize},
    {"TickWidth", "TickWidth", "Thickness of Tick (line-style)", &S::TickWidth},
    {"TickColor", "TickColor", "Tick Color", &S::TickColor},
    {"ShowValue", "ShowValue", "Display value as text", &S::ShowValue},
    {"ShowValueAsPercent", "ShowValueAsPercent",
     "Display Value as percentage between Min & Max values", &S::ShowValueAsPercent},
    {"TextColor", "TextColor", "Color of text display", &S::TextColor},
    {"TextOffsetX", "TextOffsetX", "X-Position of text relative to center", &S::TextOffsetX,
     Saved::Twips},
    {"TextOffsetY", "TextOffsetY", "Y-Position of text relative to center", &S::TextOffsetY,
     Saved::Twips},
    {"TextShadow", "TextShadow", "Show/Hide text shadow", &S::TextShadow},
    {"TextShadowColor", "TextShadowColor", "Text shadow color", &S::TextShadowColor},
    {"TextShadowXOffset", "TextShadowXOffset", "Left/right offset for text shadow",
     &S::TextShadowXOffset, Saved::TwipsSingle},
    {"TextShadowYOffset", "TextShadowYOffset", "Top/Bottom offset for text shadow",
     &S::TextShadowYOffset, Saved::TwipsSingle},
    {"Font", "Font", "Font used to display value", &S::Font},
    {"BackColor", "BackColor", "Background color of control", &S::BackColor},
    {"Picture", "Picture", "Background Image", &S::Picture},
    {"MaskColor", "MaskColor", "Color in MaskPicture to be transparent (UseMask must be True)",
     &S::MaskColor},
    {"MaskPicture", "MaskPicture", "Used with MaskColor & UseMask to create a transparent area",
     &S::MaskPicture},
    {"UseMask", "UseMask", "Create a tranparent area from the MaskPicture & MaskColor", &S::UseMask,
     Saved::Transparent},
    {"AutoMask", "AutoMask", "Makes the background color transparent.", &S::AutoMask},
    {"Inset", "Inset", "Draw with a sunken border", &S::Inset},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run and callers need not copy
// or free it.
std::span<const PropertyInfo> property_infos() { return kProperties; }

// Matches the property name, not the saved key, and is case-sensitive: "value" is found, while
// "Value" and "Border" are not. The argument must be a non-null, zero-terminated string, because
// strcmp reads it directly.
const PropertyInfo* find_property(const char* name) {
  // Iterating by reference matters here: the address returned must be that of the table row, not
  // of a loop copy that ends with the iteration.
  for (const PropertyInfo& p : kProperties)
    if (std::strcmp(p.name, name) == 0) return &p;
  // An unknown name is an ordinary result, so callers test for null before using the row.
  return nullptr;
}

}  // namespace pq::gauge

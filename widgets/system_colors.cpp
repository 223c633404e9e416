/*
 * Converts between stored 32-bit colours and QColor, looking system colours up in a Qt palette. A
 * stored value goes through translate_color, which unpacks plain colours itself and sends flagged
 * ones through system_color_of, palette_slot and the palette in turn. Nothing is cached, so each
 * lookup reflects the palette it is given.
 */
#include "widgets/system_colors.h"

#include <QGuiApplication>

namespace pq {

// Alpha is dropped, since the stored layout has no place for it; pure red becomes 0x000000FF.
std::uint32_t ole_color(const QColor& color) {
  return ole_color(color.red(), color.green(), color.blue());
}

std::optional<SystemColor> system_color_of(std::uint32_t stored) {
  if (!is_system_color(stored)) return std::nullopt;
  const std::uint32_t index = stored & ~kSystemColorFlag;
  // 25 is a gap in the enumeration and 30 its last value, so 0x80000019 and 0x8000001F both give
  // nullopt. Stray bits between the flag and the index make the number too large and are rejected
  // too.
  if (index > static_cast<std::uint32_t>(SystemColor::MenuBarFace) || index == 25)
    return std::nullopt;
  return static_cast<SystemColor>(index);
}

// Several system colours share a slot, for example Highlight and MenuHighlight, so a slot can't be
// turned back into one system colour.
PaletteSlot palette_slot(SystemColor which) {
  using G = QPalette::ColorGroup;
  using R = QPalette::ColorRole;
  switch (which) {
    case SystemColor::ScrollBars:
      return {G::Active, R::Button};
    case SystemColor::Desktop:
      return {G::Active, R::Dark};
    case SystemColor::ActiveTitleBar:
      return {G::Active, R::Highlight};
    case SystemColor::InactiveTitleBar:
      return {G::Active, R::Mid};
    case SystemColor::MenuBar:
      return {G::Active, R::Window};
    case SystemColor::WindowBackground:
      return {G::Active, R::Base};
    case SystemColor::WindowFrame:
      return {G::Active, R::Shadow};
    case SystemColor::MenuText:
      return {G::Active, R::WindowText};
    case SystemColor::WindowText:
      return {G::Active, R::Text};
    case SystemColor::TitleBarText:
      return {G::Active, R::HighlightedText};
    case SystemColor::ActiveBorder:
      return {G::Active, R::Button};
    case SystemColor::InactiveBorder:
      return {G::Active, R::Button};
    case SystemColor::ApplicationWorkspace:
      return {G::Active, R::Dark};
    case SystemColor::Highlight:
      return {G::Active, R::Highlight};
    case SystemColor::HighlightText:
      return {G::Active, R::HighlightedText};
    case SystemColor::ButtonFace:
      return {G::Active, R::Button};
    case SystemColor::ButtonShadow:
      return {G::Active, R::Dark};
    // Greyed text takes the Disabled group, because the Active Text role is already the normal
    // window text.
    case SystemColor::GrayText:
      return {G::Disabled, R::Text};
    case SystemColor::ButtonText:
      return {G::Active, R::ButtonText};
    case SystemColor::InactiveCaptionText:
      return {G::Disabled, R::WindowText};
    case SystemColor::ButtonHighlight:
      return {G::Active, R::Light};
    case SystemColor::ButtonDarkShadow:
      return {G::Active, R::Shadow};
    case SystemColor::ButtonLight:
      return {G::Active, R::Midlight};
    case SystemColor::InfoText:
      return {G::Active, R::ToolTipText};
    case SystemColor::InfoBackground:
      return {G::Active, R::ToolTipBase};
    case SystemColor::HotLight:
      return {G::Active, R::Link};
    case SystemColor::GradientActiveCaption:
      return {G::Active, R::Highlight};
    case SystemColor::GradientInactiveCaption:
      return {G::Active, R::Mid};
    case SystemColor::MenuHighlight:
      return {G::Active, R::Highlight};
    case SystemColor::MenuBarFace:
      return {G::Active, R::Window};
  }
  // Reached only by a value outside the enumerators, such as a cast 25; system_color_of filters
  // those out beforehand.
  return {G::Active, R::Window};
}

QColor system_color(SystemColor which, const QPalette& palette) {
  const PaletteSlot slot = palette_slot(which);
  return palette.color(slot.group, slot.role);
}

// The application palette is read on each call, so a theme change shows at the next lookup.
QColor system_color(SystemColor which) { return system_color(which, QGuiApplication::palette()); }

QColor translate_color(std::uint32_t stored, const QPalette& palette) {
  // Red sits in the lowest byte: 0x0000C0FF unpacks to red 255, green 192, blue 0. The shift binds
  // tighter than the mask, and bits 24 to 30 are ignored.
  if (!is_system_color(stored))
    return QColor(int(stored & 0xFF), int(stored >> 8 & 0xFF), int(stored >> 16 & 0xFF));
  if (const auto which = system_color_of(stored)) return system_color(*which, palette);
  return QColor(Qt::black);
}

QColor translate_color(std::uint32_t stored) {
  return translate_color(stored, QGuiApplication::palette());
}

}  // namespace pq

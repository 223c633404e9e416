// Colours as the windows store them: 32-bit values laid out 0x00BBGGRR, or,
// with the top bit set, the index of a system colour in the low bits
// (0x8000000F is the button face). System colours come from the
// application palette, so they follow the desktop's theme.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <optional>

namespace pq {

// The system colour indices, numbered as the stored values number them.
enum class SystemColor : std::uint32_t {
  ScrollBars = 0,
  Desktop = 1,
  ActiveTitleBar = 2,
  InactiveTitleBar = 3,
  MenuBar = 4,
  WindowBackground = 5,
  WindowFrame = 6,
  MenuText = 7,
  WindowText = 8,
  TitleBarText = 9,
  ActiveBorder = 10,
  InactiveBorder = 11,
  ApplicationWorkspace = 12,
  Highlight = 13,
  HighlightText = 14,
  ButtonFace = 15,
  ButtonShadow = 16,
  GrayText = 17,
  ButtonText = 18,
  InactiveCaptionText = 19,
  ButtonHighlight = 20,
  ButtonDarkShadow = 21,
  ButtonLight = 22,
  InfoText = 23,
  InfoBackground = 24,
  HotLight = 26,
  GradientActiveCaption = 27,
  GradientInactiveCaption = 28,
  MenuHighlight = 29,
  MenuBarFace = 30,
};

// Top bit of a stored colour: the rest is a system-colour index.
inline constexpr std::uint32_t kSystemColorFlag = 0x80000000u;

// The stored value that names a system colour: ole_color(ButtonFace) = 0x8000000F.
constexpr std::uint32_t ole_color(SystemColor which) {
  return kSystemColorFlag | static_cast<std::uint32_t>(which);
}

// A plain colour as a stored value, 0x00BBGGRR.
constexpr std::uint32_t ole_color(int red, int green, int blue) {
  return static_cast<std::uint32_t>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}
std::uint32_t ole_color(const QColor& color);

constexpr bool is_system_color(std::uint32_t stored) { return (stored & kSystemColorFlag) != 0; }

// The system colour a stored value names, if it names a known one.
std::optional<SystemColor> system_color_of(std::uint32_t stored);

// Palette group and role that stand for a system colour.
struct PaletteSlot {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};
PaletteSlot palette_slot(SystemColor which);

// The system colour from `palette`, or from the application palette.
QColor system_color(SystemColor which, const QPalette& palette);
QColor system_color(SystemColor which);

// A stored value as the colour to draw with: plain colours unchanged, system
// colours looked up; an unknown system index gives black, as the desktop's
// own lookup does.
QColor translate_color(std::uint32_t stored, const QPalette& palette);
QColor translate_color(std::uint32_t stored);

}  // namespace pq

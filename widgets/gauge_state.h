// Everything the needle gauge is set to, with its defaults, and the table of
// its published properties: name, key under which it is saved, description.
#pragma once

#include <QFont>
#include <QImage>
#include <cstdint>
#include <span>
#include <variant>

#include "widgets/system_colors.h"

namespace pq::gauge {

enum TickStyle {
  kNoTicks = 0,
  kLineTicks,
  kFilledCircles,
  kHollowCircles,
  kFilledSquares,
  kHollowSquares
};
enum TickPosition { kInside = 0, kOutside, kOnRim };

// Colours are stored values (0x00BBGGRR, or a system colour with the top bit).
struct GaugeState {
  int value = 50;
  int Min = 0;
  int Max = 100;
  int OffsetAngle = 0;
  int Span = 360;
  bool Clockwise = true;
  int XCenter = 50;
  int YCenter = 50;
  int Radius = 25;
  bool AutoSize = true;
  bool ShowArc = true;
  bool ShowZeroLine = false;
  bool ShowNeedle = false;
  bool ShowCircle = true;
  bool ShowBorder = true;
  std::int16_t BorderWidth = 1;
  std::uint32_t BorderColor = 0;
  std::uint32_t CircleColor = ole_color(SystemColor::ButtonFace);
  std::uint32_t NeedleColor = ole_color(SystemColor::ButtonText);
  std::uint32_t StartColor = ole_color(192, 0, 0);
  std::uint32_t MidColor = ole_color(255, 255, 0);
  std::uint32_t EndColor = ole_color(0, 192, 0);
  bool Tricolor = true;
  bool Gradient = true;
  bool Fade = false;
  int TickStyle = kNoTicks;
  int TickPosition = kInside;
  float TickFrequency = 10;
  std::int16_t TickSize = 4;
  std::int16_t TickWidth = 1;
  std::uint32_t TickColor = 0;
  bool ShowValue = false;
  bool ShowValueAsPercent = false;
  std::uint32_t TextColor = ole_color(255, 255, 255);
  int TextOffsetX = 0;
  int TextOffsetY = 0;
  bool TextShadow = false;
  std::uint32_t TextShadowColor = ole_color(128, 128, 128);
  std::int16_t TextShadowXOffset = 1;
  std::int16_t TextShadowYOffset = 1;
  QFont Font;  // the container's font when created
  std::uint32_t BackColor = ole_color(SystemColor::ButtonFace);
  QImage Picture;
  std::uint32_t MaskColor = ole_color(SystemColor::ButtonFace);
  QImage MaskPicture;
  bool UseMask = false;
  bool AutoMask = false;
  bool Inset = false;
};

// How a property is saved.
enum class Saved {
  Plain,        // as it is
  Twips,        // pixels times the screen's twips per pixel, as a real number
  TwipsSingle,  // the same, as a single-precision number
  Transparent,  // whether the background is transparent (UseMask or AutoMask)
};

using Field = std::variant<int GaugeState::*, bool GaugeState::*, std::int16_t GaugeState::*,
                           float GaugeState::*, std::uint32_t GaugeState::*, QFont GaugeState::*,
                           QImage GaugeState::*>;

struct PropertyInfo {
  const char* name;         // property name
  const char* key;          // key in a saved property file
  const char* description;  // what the property does, as published
  Field field;
  Saved saved = Saved::Plain;
};

// The published properties, in the order they are saved. Colour fields are
// the std::uint32_t ones.
std::span<const PropertyInfo> property_infos();
const PropertyInfo* find_property(const char* name);

}  // namespace pq::gauge

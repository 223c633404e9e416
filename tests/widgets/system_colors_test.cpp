// Stored colours: plain 0x00BBGGRR values and system colours looked up in
// the palette.
#include "widgets/system_colors.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace pq {
namespace {

// Each role gets a colour of its own, so a stored value looked up under the wrong role cannot pass
// by chance.
QPalette distinct_palette() {
  QPalette p;
  p.setColor(QPalette::Button, QColor(1, 2, 3));
  p.setColor(QPalette::ButtonText, QColor(4, 5, 6));
  p.setColor(QPalette::Base, QColor(7, 8, 9));
  p.setColor(QPalette::Highlight, QColor(10, 11, 12));
  // Set for the Disabled group alone: grey text has to be read from that group, while the other
  // roles here are set for all groups.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(13, 14, 15));
  p.setColor(QPalette::ToolTipBase, QColor(16, 17, 18));
  return p;
}

TEST(SystemColors, StoredSystemValuesNameTheirPaletteRoles) {
  const QPalette p = distinct_palette();
  struct Case {
    std::uint32_t stored;
    QColor expected;
  };
  const Case cases[] = {
      {0x8000000F, QColor(1, 2, 3)},     // button face
      {0x80000012, QColor(4, 5, 6)},     // button text
      {0x80000005, QColor(7, 8, 9)},     // window background
      {0x8000000D, QColor(10, 11, 12)},  // highlight
      {0x80000011, QColor(13, 14, 15)},  // grey text
      {0x80000018, QColor(16, 17, 18)},  // tooltip background
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(translate_color(c.stored, p), c.expected);
  }
  // The opposite direction: the named colour gives the stored value, high bit included.
  EXPECT_EQ(ole_color(SystemColor::ButtonFace), 0x8000000Fu);
  EXPECT_EQ(system_color(SystemColor::ButtonFace, p), QColor(1, 2, 3));
}

TEST(SystemColors, PlainValuesAreBlueGreenRed) {
  EXPECT_EQ(translate_color(0x000000C0), QColor(192, 0, 0));
  EXPECT_EQ(translate_color(0x0000FFFF), QColor(255, 255, 0));
  EXPECT_EQ(translate_color(0x00C00000), QColor(0, 0, 192));
  // Red goes into the lowest byte, so 0x12, 0x34, 0x56 is stored as 0x563412, the reverse of the
  // usual RRGGBB order.
  EXPECT_EQ(ole_color(QColor(0x12, 0x34, 0x56)), 0x00563412u);
  EXPECT_EQ(ole_color(0, 192, 0), 0x0000C000u);
  EXPECT_FALSE(system_color_of(0x00FFFFFF).has_value());
}

TEST(SystemColors, UnknownSystemIndexIsBlack) {
  // 0x19 is the index right after the tooltip background. 0x1000 shows that the index is not cut
  // to its low byte, which would turn it into 0.
  EXPECT_FALSE(system_color_of(0x80000019).has_value());
  EXPECT_FALSE(system_color_of(0x80001000).has_value());
  EXPECT_EQ(translate_color(0x80001000, distinct_palette()), QColor(Qt::black));
}

// Leaving out the palette argument must give the same colour by name and by stored value.
TEST(SystemColors, WithoutAPaletteTheApplicationsIsUsed) {
  EXPECT_EQ(system_color(SystemColor::ButtonFace), QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(translate_color(0x8000000F), QApplication::palette().color(QPalette::Button));
}

}  // namespace
}  // namespace pq

#include "widgets/window_fonts.h"

#include <QStringList>

namespace pq {

void install_font_fallbacks() {
  const QStringList serif_cjk{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"),
                              QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
  // untranslated: a font family name, as the designed windows name it
  QFont::insertSubstitutions(QStringLiteral("宋体"), serif_cjk);
  QFont::insertSubstitutions(QStringLiteral("SimSun"), serif_cjk);
}

QFont song_font(double points, bool bold, bool italic) {
  QFont font(QStringLiteral("宋体"));  // untranslated: a font family name
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace pq

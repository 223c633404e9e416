// Fonts the windows ask for by their Windows names, mapped to installed ones.
#pragma once

#include <QFont>

namespace pq {

// "宋体" (SimSun) falls back to an installed CJK serif font.
void install_font_fallbacks();

// "宋体" at `points`, bold and italic as asked.
QFont song_font(double points, bool bold = false, bool italic = false);

}  // namespace pq

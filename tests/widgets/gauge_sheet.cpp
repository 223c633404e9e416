// Draws the needle gauge at a few settings into one picture (the README's):
//   gauge_sheet OUT.png
// The first row is the wait dialog's gauge as designed at 0, half and full
// scale; the second shows the colours, ticks and texts the gauge offers.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "widgets/bkcprog.h"
#include "widgets/frm_press.h"
#include "widgets/system_colors.h"
#include "widgets/window_fonts.h"

namespace {

using pq::bkCProg;
using pq::ole_color;

// Each gauge is centred in a square of kCell pixels with a caption strip of kCaption below it, so
// rows are 172 pixels apart. A 130-pixel gauge keeps a margin of 10; one larger than kCell would
// spill into its neighbours.
constexpr int kCell = 150;
constexpr int kCaption = 22;

void place(QPainter& sheet, int column, int row, bkCProg& gauge, const QString& caption) {
  const QPoint at(column * kCell, row * (kCell + kCaption));
  gauge.render(&sheet, at + QPoint((kCell - gauge.width()) / 2, (kCell - gauge.height()) / 2));
  sheet.setPen(Qt::black);
  sheet.drawText(QRect(at.x(), at.y() + kCell, kCell, kCaption), Qt::AlignCenter, caption);
}

// The wait dialog's gauge as it sits on its panel.
void place_on_panel(QPainter& sheet, int column, int row, bkCProg& gauge, const QString& caption) {
  const QPoint at(column * kCell, row * (kCell + kCaption));
  // The parent is rendered rather than the gauge, so that the panel shows through where the gauge
  // is transparent. The region limits this to the gauge's own rectangle, and render puts that
  // rectangle's top left corner at the given offset, so the gauge's position on the panel does not
  // shift it in the cell.
  gauge.parentWidget()->render(
      &sheet, at + QPoint((kCell - gauge.width()) / 2, (kCell - gauge.height()) / 2),
      QRegion(gauge.geometry()));
  sheet.setPen(Qt::black);
  sheet.drawText(QRect(at.x(), at.y() + kCell, kCell, kCaption), Qt::AlignCenter, caption);
}

// Size and visibility come first, so the settings act on a gauge that already has its final size.
void styled(bkCProg& g, const std::function<void(bkCProg&)>& settings) {
  g.resize(130, 130);
  g.show();
  settings(g);
}

}  // namespace

int main(int argc, char** argv) {
  // Must run before QApplication is constructed, which is when the platform is chosen. A platform
  // already named in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after the construction, because QApplication takes Qt's own options, such as
  // -platform, out of argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: gauge_sheet OUT.png\n");
    return 2;
  }
  pq::install_font_fallbacks();
  // Four columns and two rows: 600 x 344 pixels. A further row or column needs this size raised,
  // or it is clipped.
  QImage sheet(4 * kCell, 2 * (kCell + kCaption), QImage::Format_RGB32);
  sheet.fill(QApplication::palette().color(QPalette::Window));
  QPainter painter(&sheet);
  painter.setFont(pq::song_font(9));

  // The wait dialog's gauge, on its panel.
  const int values[] = {0, 75, 150};
  for (int i = 0; i < 3; ++i) {
    // A new dialog for each value; it owns the gauge, so the drawing has to happen before the
    // iteration ends.
    pq::frm_press press;
    press.show();
    bkCProg* g = press.gauge();
    g->set_value(values[i]);
    place_on_panel(painter, i, 0, *g, QStringLiteral("bkCProg1, value %1").arg(values[i]));
  }
  {
    bkCProg g;
    styled(g, [](bkCProg& g) {
      g.set_ShowValue(true);
      g.set_TextColor(ole_color(0, 0, 0));
      g.set_value(35);
    });
    place(painter, 3, 0, g, QStringLiteral("defaults, value 35"));
  }

  bkCProg gradient, fade, counter, shapes;
  styled(gradient, [](bkCProg& g) {
    g.set_CircleColor(ole_color(235, 235, 235));
    // From 225 degrees, lower left, 270 degrees clockwise end at 495, which is 135, lower right:
    // the gap is centred at the bottom.
    g.set_OffsetAngle(225);
    g.set_Span(270);
    g.set_TickStyle(pq::gauge::kLineTicks);
    g.set_TickPosition(pq::gauge::kOutside);
    g.set_TickSize(6);
    g.set_TickFrequency(10);
    g.set_BorderWidth(2);
    g.set_value(80);
    g.set_ShowValueAsPercent(true);
    g.set_TextColor(ole_color(0, 0, 0));
  });
  styled(fade, [](bkCProg& g) {
    g.set_CircleColor(ole_color(40, 40, 40));
    g.set_Gradient(false);
    g.set_Fade(true);
    g.set_TickStyle(pq::gauge::kFilledCircles);
    g.set_TickPosition(pq::gauge::kOnRim);
    g.set_TickSize(7);
    g.set_TickColor(ole_color(255, 255, 255));
    g.set_TickFrequency(12.5f);
    g.set_value(60);
    g.set_ShowValue(true);
    g.set_TextShadow(true);
    g.set_TextShadowXOffset(2);
    g.set_TextShadowYOffset(2);
    g.set_TextShadowColor(ole_color(0, 0, 0));
    QFont font = pq::song_font(16, true);
    g.set_Font(font);
  });
  styled(counter, [](bkCProg& g) {
    g.set_CircleColor(ole_color(255, 255, 255));
    g.set_Clockwise(false);
    // Counter-clockwise, an offset of 90 starts at three o'clock, and the span of 180 runs over
    // the top to nine o'clock.
    g.set_OffsetAngle(90);
    g.set_Span(180);
    // Without the middle stop the colour blends straight from StartColor to EndColor.
    g.set_Tricolor(false);
    g.set_StartColor(ole_color(0, 64, 192));
    g.set_EndColor(ole_color(255, 128, 0));
    g.set_ShowNeedle(true);
    g.set_NeedleColor(ole_color(192, 0, 0));
    g.set_TickStyle(pq::gauge::kHollowSquares);
    g.set_TickSize(6);
    g.set_TickFrequency(20);
    g.set_value(70);
    g.set_Inset(true);
  });
  styled(shapes, [](bkCProg& g) {
    g.set_CircleColor(ole_color(255, 255, 224));
    g.set_ShowArc(false);
    g.set_Gradient(false);
    g.set_NeedleColor(ole_color(0, 0, 160));
    g.set_OffsetAngle(240);
    g.set_Span(240);
    g.set_TickStyle(pq::gauge::kLineTicks);
    g.set_TickSize(8);
    g.set_TickWidth(2);
    g.set_TickFrequency(25);
    g.set_BorderWidth(3);
    g.set_BorderColor(ole_color(0, 0, 160));
    g.set_value(30);
  });
  place(painter, 0, 1, gradient, QStringLiteral("gradient, ticks outside"));
  place(painter, 1, 1, fade, QStringLiteral("fade, dots on the rim"));
  place(painter, 2, 1, counter, QStringLiteral("counter-clockwise, inset"));
  place(painter, 3, 1, shapes, QStringLiteral("needle only"));
  painter.end();
  // Qt picks the image format from the file name's suffix, so an unknown suffix fails here just as
  // an unwritable path does.
  if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "gauge_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

/*
 * Holds the dial's properties in s_ and the images made from them in caches, so painting does no
 * dial drawing of its own. Setters store a value, emit property_changed and then call Repaint,
 * which renders the dial into drawing_, or apply_mask, which works out where the control shows
 * through its mask. paintEvent only stacks the caches: ground, background picture, drawing.
 * Resizing or changing Inset refits the dial, stretches the pictures again and redraws. Loading
 * replaces s_ as a whole and rebuilds every cache from it.
 */
#include "widgets/bkcprog.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "widgets/gauge_draw.h"
#include "widgets/gauge_persistence.h"
#include "widgets/system_colors.h"

namespace pq {

using namespace gauge;

// Nothing is drawn yet: drawing_ stays null until a setter, a load or a resize event calls
// Repaint.
bkCProg::bkCProg(QWidget* parent) : QWidget(parent) {
  s_.Font = font();  // the container's
  RecheckColors();
}

// Directly connected slots run inside this call, before the setter has redrawn: they read the
// property's new value while the old drawing is still cached.
void bkCProg::changed(const char* key) { emit property_changed(QString::fromLatin1(key)); }

// --- Setters: each stores, applies its rule, redraws when the change can show.

void bkCProg::set_value(int v) {
  // With Min 0 and Max 100, 150 is stored as 100 and -5 as 0. The setters allow Min above Max, a
  // case in which std::clamp would be undefined; these comparisons stay defined.
  if (v < s_.Min)
    v = s_.Min;
  else if (v > s_.Max)
    v = s_.Max;
  s_.value = v;
  changed("Value");
  Repaint();
}

void bkCProg::set_Min(int v) {
  // A negative minimum becomes 0. Moving a limit leaves s_.value as it was.
  s_.Min = std::max(v, 0);
  changed("Min");
  Repaint();
}

void bkCProg::set_Max(int v) {
  s_.Max = v;
  changed("Max");
  Repaint();
}

void bkCProg::set_OffsetAngle(int v) {
  s_.OffsetAngle = normalized_offset_angle(v);
  changed("OffsetAngle");
  Repaint();
}

void bkCProg::set_Span(int v) {
  s_.Span = normalized_span(v);
  changed("Span");
  Repaint();
}

void bkCProg::set_Clockwise(bool v) {
  s_.Clockwise = v;
  changed("Clockwise");
  Repaint();
}

void bkCProg::set_XCenter(int v) {
  s_.XCenter = v;
  changed("XCenter");
  Repaint();
}

void bkCProg::set_YCenter(int v) {
  s_.YCenter = v;
  changed("YCenter");
  Repaint();
}

void bkCProg::set_Radius(int v) {
  s_.Radius = v;
  changed("Radius");
  Repaint();
}

void bkCProg::set_AutoSize(bool v) {
  s_.AutoSize = v;
  changed("AutoSize");
  // Fitting overwrites XCenter, YCenter and Radius. Switching AutoSize off keeps the last fitted
  // numbers, so the drawing is still right and no redraw is needed.
  if (v) {
    fit_geometry();
    Repaint();
  }
}

void bkCProg::set_ShowArc(bool v) {
  s_.ShowArc = v;
  changed("ShowArc");
  // When the arc goes off, the redraw comes from set_ShowNeedle(true). The two setters cannot call
  // each other endlessly, because only a false value calls the other one, and always with true.
  if (v)
    Repaint();
  else
    set_ShowNeedle(true);  // something must show the value
}

void bkCProg::set_ShowZeroLine(bool v) {
  s_.ShowZeroLine = v;
  changed("ShowZeroLine");
  // At any other value the new flag waits in s_ for the next Repaint.
  if (s_.value == s_.Min) Repaint();
}

void bkCProg::set_ShowNeedle(bool v) {
  s_.ShowNeedle = v;
  changed("ShowNeedle");
  if (v)
    Repaint();
  else
    set_ShowArc(true);
}

void bkCProg::set_ShowCircle(bool v) {
  s_.ShowCircle = v;
  changed("ShowCircle");
  Repaint();
}

void bkCProg::set_ShowBorder(bool v) {
  s_.ShowBorder = v;
  changed("Border");
  Repaint();
}

void bkCProg::set_BorderWidth(qint16 v) {
  // With Radius 40, a width of 50 becomes 39. With Radius 1 it drops to 0 here and the clamp below
  // lifts it to 1.
  int width = v <= 0 ? 1 : v;
  if (width >= s_.Radius) width = s_.Radius - 1;
  s_.BorderWidth = static_cast<qint16>(std::clamp(width, 1, 32767));  // at least 1 on a tiny dial
  // The border width is an input of the fit, so it is stored first; fitting before changed() lets
  // listeners read the new centre and radius.
  if (s_.AutoSize) fit_geometry();
  changed("BorderWidth");
  if (s_.ShowBorder) Repaint();
}

void bkCProg::set_BorderColor(quint32 v) {
  s_.BorderColor = v;
  changed("BorderColor");
  if (s_.ShowBorder) Repaint();
}

void bkCProg::set_CircleColor(quint32 v) {
  s_.CircleColor = v;
  changed("CircleColor");
  if (s_.ShowCircle) Repaint();
}

void bkCProg::set_NeedleColor(quint32 v) {
  s_.NeedleColor = v;
  changed("NeedleColor");
  if (s_.ShowNeedle) Repaint();
}

void bkCProg::set_StartColor(quint32 v) {
  s_.StartColor = v;
  // draw_dial takes its gradient from stops_, so the stops must be resolved after the colour is
  // stored and before the redraw.
  RecheckColors();
  changed("StartColor");
  Repaint();
}

void bkCProg::set_MidColor(quint32 v) {
  s_.MidColor = v;
  RecheckColors();
  changed("MidColor");
  // The middle colour needs three stops and a blend to show. stops_ is already up to date, so
  // switching Tricolor on later needs only a redraw.
  if (s_.Tricolor && (s_.Fade || s_.Gradient)) Repaint();
}

void bkCProg::set_EndColor(quint32 v) {
  s_.EndColor = v;
  RecheckColors();
  changed("EndColor");
  if (s_.Gradient || s_.Fade) Repaint();
}

void bkCProg::set_Tricolor(bool v) {
  s_.Tricolor = v;
  changed("Tricolor");
  if (s_.Fade || s_.Gradient) Repaint();
}

void bkCProg::set_Gradient(bool v) {
  s_.Gradient = v;
  changed("Gradient");
  Repaint();
}

void bkCProg::set_Fade(bool v) {
  s_.Fade = v;
  changed("Fade");
  Repaint();
}

void bkCProg::set_TickStyle(int v) {
  s_.TickStyle = v;
  // Tick style, position and size all feed auto_geometry, so each of their setters stores first
  // and then refits.
  if (s_.AutoSize) fit_geometry();
  changed("TickStyle");
  Repaint();
}

void bkCProg::set_TickPosition(int v) {
  s_.TickPosition = v;
  if (s_.AutoSize) fit_geometry();
  changed("TickPosition");
  if (s_.TickStyle != kNoTicks) Repaint();
}

void bkCProg::set_TickFrequency(float v) {
  s_.TickFrequency = v;
  changed("TickFrequency");
  if (s_.TickStyle != kNoTicks) Repaint();
}

void bkCProg::set_TickSize(qint16 v) {
  s_.TickSize = v;
  if (s_.AutoSize) fit_geometry();
  changed("TickSize");
  if (s_.TickStyle != kNoTicks) Repaint();
}

void bkCProg::set_TickWidth(qint16 v) {
  s_.TickWidth = v <= 0 ? 1 : v;
  changed("TickWidth");
  if (s_.TickStyle != kNoTicks) Repaint();
}

void bkCProg::set_TickColor(quint32 v) {
  s_.TickColor = v;
  changed("TickColor");
  if (s_.TickStyle != kNoTicks) Repaint();
}

void bkCProg::set_ShowValue(bool v) {
  s_.ShowValue = v;
  changed("ShowValue");
  Repaint();
}

void bkCProg::set_ShowValueAsPercent(bool v) {
  s_.ShowValueAsPercent = v;
  changed("ShowValueAsPercent");
  // A percentage is a form of the value text, so asking for it turns the text on. The field is set
  // directly, not through set_ShowValue, so that the one Repaint below serves both changes.
  // Turning the percentage off leaves the text on.
  if (v && !s_.ShowValue) {
    s_.ShowValue = true;
    changed("ShowValue");
  }
  if (s_.ShowValue) Repaint();
}

void bkCProg::set_TextColor(quint32 v) {
  s_.TextColor = v;
  changed("TextColor");
  if (s_.ShowValue) Repaint();
}

void bkCProg::set_TextOffsetX(int v) {
  s_.TextOffsetX = v;
  changed("TextOffsetX");
  if (s_.ShowValue) Repaint();
}

void bkCProg::set_TextOffsetY(int v) {
  s_.TextOffsetY = v;
  changed("TextOffsetY");
  if (s_.ShowValue) Repaint();
}

void bkCProg::set_TextShadow(bool v) {
  s_.TextShadow = v;
  changed("TextShadow");
  if (s_.ShowValue) Repaint();
}

void bkCProg::set_TextShadowColor(quint32 v) {
  s_.TextShadowColor = v;
  changed("TextShadowColor");
  if (s_.ShowValue && s_.TextShadow) Repaint();
}

void bkCProg::set_TextShadowXOffset(qint16 v) {
  s_.TextShadowXOffset = v;
  changed("TextShadowXOffset");
  if (s_.ShowValue && s_.TextShadow) Repaint();
}

void bkCProg::set_TextShadowYOffset(qint16 v) {
  s_.TextShadowYOffset = v;
  changed("TextShadowYOffset");
  if (s_.ShowValue && s_.TextShadow) Repaint();
}

void bkCProg::set_Font(const QFont& v) {
  s_.Font = v;
  changed("Font");
  Repaint();
}

void bkCProg::set_BackColor(quint32 v) {
  s_.BackColor = v;
  // The mask colour follows the background colour as long as AutoMask is on; no MaskColor signal
  // is sent for it.
  if (s_.AutoMask) s_.MaskColor = v;
  changed("BackColor");
  apply_mask();
  Repaint();
}

void bkCProg::set_Picture(const QImage& v) {
  s_.Picture = v;
  // With AutoMask on, the Repaint below puts the drawing in place of this picture;
  // restore_pictures brings it back when AutoMask goes off.
  background_ = stretched(v);
  changed("Picture");
  Repaint();
}

void bkCProg::set_MaskColor(quint32 v) {
  s_.MaskColor = v;
  changed("MaskColor");
  apply_mask();
}

void bkCProg::set_MaskPicture(const QImage& v) {
  s_.MaskPicture = v;
  mask_ = stretched(v);
  changed("MaskPicture");
  apply_mask();
  Repaint();
}

void bkCProg::set_UseMask(bool v) {
  s_.UseMask = v;
  changed("UseMask");
  apply_mask();
}

void bkCProg::set_AutoMask(bool v) {
  s_.AutoMask = v;
  // Repaint fills the ground of the automatic mask with BackColor, so MaskColor must be equal to
  // it for the ground to drop out.
  if (v)
    s_.MaskColor = s_.BackColor;
  else
    restore_pictures();  // drop the last drawing kept as background and mask
  changed("AutoMask");
  // Repaint rebuilds the region only while AutoMask is on. When it goes off, this call does so
  // from the restored MaskPicture.
  apply_mask();
  Repaint();
}

void bkCProg::set_Inset(bool v) {
  s_.Inset = v;
  changed("Inset");
  on_client_resized();  // the sunken border takes a pixel on each side
}

// --- Methods.

void bkCProg::Repaint() {
  const QRect client = client_rect();
  if (s_.AutoMask) background_ = QImage();
  // An image of zero width or height is null and cannot be painted on, hence the minimum of 1 x 1
  // for a collapsed control.
  drawing_ = QImage(client.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Clearing to transparent lets paintEvent put the ground
  // and picture behind the dial.
  drawing_.fill(Qt::transparent);
  {
    // The inner block ends the painter before drawing_ is read below.
    QPainter painter(&drawing_);
    draw_dial(painter, s_, stops_, QGuiApplication::palette());
  }
  if (s_.AutoMask) {
    // The drawing becomes the background and the mask: the background colour is see-through.
    QImage finished(drawing_.size(), QImage::Format_RGB32);
    finished.fill(translate_color(s_.BackColor));
    // The temporary painter ends with this statement, so `finished` is complete when the
    // background and the mask take it.
    QPainter(&finished).drawImage(0, 0, drawing_);
    background_ = finished;
    mask_ = finished;
    apply_mask();
  }
  // This only schedules a paint event: several setters in a row each render the dial, but can
  // reach the screen in one painting.
  update();
}

void bkCProg::AutoSizeToPicture() {
  if (s_.Picture.isNull()) return;
  // One pixel on each side: a 100 x 80 picture with Inset gives a 102 x 82 control, whose client
  // area matches the picture exactly.
  const int border = s_.Inset ? 2 : 0;
  resize(s_.Picture.width() + border, s_.Picture.height() + border);
}

void bkCProg::RecheckColors() { stops_ = translated_stops(s_, QGuiApplication::palette()); }

// --- Persistence.

void bkCProg::write_properties(PropertyBag& bag, int twips_per_pixel) const {
  write_state(s_, twips_per_pixel, bag);
}

QStringList bkCProg::read_properties(const PropertyBag& bag, int twips_per_pixel) {
  // Reading into a fresh state gives missing keys their defaults instead of the gauge's present
  // values.
  GaugeState loaded;
  loaded.Font = parentWidget() ? parentWidget()->font() : font();
  const QStringList problems = read_state(bag, twips_per_pixel, loaded);
  // The state is assigned past the setters, so no property_changed is sent for the loaded values,
  // and the caches have to be rebuilt by hand below.
  s_ = loaded;
  RecheckColors();
  setContentsMargins(s_.Inset ? QMargins(1, 1, 1, 1) : QMargins());
  restore_pictures();
  if (s_.AutoSize) fit_geometry();  // as the resize that follows loading does
  // Setting the flag to its own value is deliberate: it aligns MaskColor when AutoMask is on,
  // rebuilds the region and draws the dial.
  set_AutoMask(s_.AutoMask);
  return problems;
}

// --- Geometry, pictures, mask.

QRect bkCProg::client_rect() const { return s_.Inset ? rect().adjusted(1, 1, -1, -1) : rect(); }

void bkCProg::fit_geometry() {
  // The size is that of the client area, so the centre is relative to its corner, not the
  // control's. No signal or redraw happens here; both are left to the caller.
  const Geometry g = auto_geometry(client_rect().size(), s_.BorderWidth, s_.TickStyle,
                                   s_.TickPosition, s_.TickSize);
  s_.XCenter = g.x_center;
  s_.YCenter = g.y_center;
  s_.Radius = g.radius;
}

void bkCProg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  on_client_resized();
}

void bkCProg::on_client_resized() {
  setContentsMargins(s_.Inset ? QMargins(1, 1, 1, 1) : QMargins());
  if (s_.AutoSize) fit_geometry();
  // The pictures are stretched from the originals in s_, not from the last stretched copies, so
  // repeated resizing does not wear them down. This must precede apply_mask, which reads mask_.
  restore_pictures();
  apply_mask();
  Repaint();
}

QImage bkCProg::stretched(const QImage& picture) const {
  if (picture.isNull()) return {};
  // The same size as drawing_, so picture, mask and dial line up pixel for pixel; proportions are
  // not kept.
  const QSize size = client_rect().size().expandedTo(QSize(1, 1));
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

void bkCProg::restore_pictures() {
  background_ = stretched(s_.Picture);
  mask_ = stretched(s_.MaskPicture);
}

namespace {

// The pixels of `mask` that are not `see_through`, as a region.
QRegion opaque_region(const QImage& mask, QRgb see_through) {
  // One-pixel-high runs, row by row, left to right: already in region order.
  QList<QRect> runs;
  // The top byte of a Format_RGB32 pixel carries no colour, so it is forced to FF on both sides
  // and only red, green and blue are compared.
  const QRgb key = see_through | 0xFF000000u;
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    int x = 0;
    // With K the see-through colour, a row K K A A K A gives two runs: x 2 with width 2, and x 5
    // with width 1.
    while (x < mask.width()) {
      while (x < mask.width() && (row[x] | 0xFF000000u) == key) ++x;
      const int start = x;
      while (x < mask.width() && (row[x] | 0xFF000000u) != key) ++x;
      // A row that ends in see-through pixels leaves x equal to start, and no empty rectangle is
      // added.
      if (x > start) runs.append(QRect(start, y, x - start, 1));
    }
  }
  QRegion region;
  // setRects relies on sorted rectangles that neither overlap nor touch sideways. Runs in a row
  // have at least one see-through pixel between them, so this holds.
  region.setRects(runs.constData(), static_cast<int>(runs.size()));
  return region;
}

}  // namespace

// The control is drawn over its container, so clipping its painting to the
// region is what makes the rest see-through; no window-system shape needed.
void bkCProg::apply_mask() {
  // The region is found in image coordinates and then moved to the client corner, (1,1) with
  // Inset. The empty region of the other branch means no mask in use, which is why paintEvent
  // repeats this test before clipping.
  if (background_transparent() && !mask_.isNull())
    mask_region_ = opaque_region(mask_.convertToFormat(QImage::Format_RGB32),
                                 translate_color(s_.MaskColor).rgb())
                       .translated(client_rect().topLeft());
  else
    mask_region_ = QRegion();
  update();
}

void bkCProg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Dark above and left, light below and right makes the control look sunken. It is drawn before
  // the clip is set, so the mask never cuts it.
  if (s_.Inset) {
    const QRect r = rect();
    const QPalette& pal = QGuiApplication::palette();
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
  const QRect client = client_rect();
  painter.setClipRect(client);
  const bool masked = background_transparent() && !mask_.isNull();
  if (masked) painter.setClipRegion(mask_region_, Qt::IntersectClip);
  // Without transparency the ground fills the client area; with a mask it fills only the region;
  // with transparency but no mask picture it is left out, and the container shows around the dial.
  if (!background_transparent() || masked) {
    painter.fillRect(client, translate_color(s_.BackColor));
    if (!background_.isNull()) painter.drawImage(client.topLeft(), background_);
  }
  painter.drawImage(client.topLeft(), drawing_);
}

}  // namespace pq

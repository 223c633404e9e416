// bkCProg, the needle gauge: a dial (full circle or an arc of 45 to 360
// degrees) showing a value as a coloured sector, a needle or both, with an
// optional border, ticks and value text; solid, gradient or fading colours
// over two or three stops; a background picture and a transparency mask.
//
// The control keeps what it last drew: a setter redraws only when its change
// can show (see each setter), and what is on screen stays as drawn until the
// next Repaint. The background (colour or picture) and the transparency are
// applied when the control is shown, so UseMask and MaskColor take effect
// without a redraw.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "widgets/gauge_math.h"
#include "widgets/gauge_property_bag.h"
#include "widgets/gauge_state.h"

namespace pq {

class bkCProg : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value WRITE set_value USER true)
  Q_PROPERTY(int Min READ Min WRITE set_Min)
  Q_PROPERTY(int Max READ Max WRITE set_Max)
  Q_PROPERTY(int OffsetAngle READ OffsetAngle WRITE set_OffsetAngle)
  Q_PROPERTY(int Span READ Span WRITE set_Span)
  Q_PROPERTY(bool Clockwise READ Clockwise WRITE set_Clockwise)
  Q_PROPERTY(int XCenter READ XCenter WRITE set_XCenter)
  Q_PROPERTY(int YCenter READ YCenter WRITE set_YCenter)
  Q_PROPERTY(int Radius READ Radius WRITE set_Radius)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE set_AutoSize)
  Q_PROPERTY(bool ShowArc READ ShowArc WRITE set_ShowArc)
  Q_PROPERTY(bool ShowZeroLine READ ShowZeroLine WRITE set_ShowZeroLine)
  Q_PROPERTY(bool ShowNeedle READ ShowNeedle WRITE set_ShowNeedle)
  Q_PROPERTY(bool ShowCircle READ ShowCircle WRITE set_ShowCircle)
  Q_PROPERTY(bool ShowBorder READ ShowBorder WRITE set_ShowBorder)
  Q_PROPERTY(qint16 BorderWidth READ BorderWidth WRITE set_BorderWidth)
  Q_PROPERTY(quint32 BorderColor READ BorderColor WRITE set_BorderColor)
  Q_PROPERTY(quint32 CircleColor READ CircleColor WRITE set_CircleColor)
  Q_PROPERTY(quint32 NeedleColor READ NeedleColor WRITE set_NeedleColor)
  Q_PROPERTY(quint32 StartColor READ StartColor WRITE set_StartColor)
  Q_PROPERTY(quint32 MidColor READ MidColor WRITE set_MidColor)
  Q_PROPERTY(quint32 EndColor READ EndColor WRITE set_EndColor)
  Q_PROPERTY(bool Tricolor READ Tricolor WRITE set_Tricolor)
  Q_PROPERTY(bool Gradient READ Gradient WRITE set_Gradient)
  Q_PROPERTY(bool Fade READ Fade WRITE set_Fade)
  Q_PROPERTY(int TickStyle READ TickStyle WRITE set_TickStyle)
  Q_PROPERTY(int TickPosition READ TickPosition WRITE set_TickPosition)
  Q_PROPERTY(float TickFrequency READ TickFrequency WRITE set_TickFrequency)
  Q_PROPERTY(qint16 TickSize READ TickSize WRITE set_TickSize)
  Q_PROPERTY(qint16 TickWidth READ TickWidth WRITE set_TickWidth)
  Q_PROPERTY(quint32 TickColor READ TickColor WRITE set_TickColor)
  Q_PROPERTY(bool ShowValue READ ShowValue WRITE set_ShowValue)
  Q_PROPERTY(bool ShowValueAsPercent READ ShowValueAsPercent WRITE set_ShowValueAsPercent)
  Q_PROPERTY(quint32 TextColor READ TextColor WRITE set_TextColor)
  Q_PROPERTY(int TextOffsetX READ TextOffsetX WRITE set_TextOffsetX)
  Q_PROPERTY(int TextOffsetY READ TextOffsetY WRITE set_TextOffsetY)
  Q_PROPERTY(bool TextShadow READ TextShadow WRITE set_TextShadow)
  Q_PROPERTY(quint32 TextShadowColor READ TextShadowColor WRITE set_TextShadowColor)
  Q_PROPERTY(qint16 TextShadowXOffset READ TextShadowXOffset WRITE set_TextShadowXOffset)
  Q_PROPERTY(qint16 TextShadowYOffset READ TextShadowYOffset WRITE set_TextShadowYOffset)
  Q_PROPERTY(QFont Font READ Font WRITE set_Font)
  Q_PROPERTY(quint32 BackColor READ BackColor WRITE set_BackColor)
  Q_PROPERTY(QImage Picture READ Picture WRITE set_Picture)
  Q_PROPERTY(quint32 MaskColor READ MaskColor WRITE set_MaskColor)
  Q_PROPERTY(QImage MaskPicture READ MaskPicture WRITE set_MaskPicture)
  Q_PROPERTY(bool UseMask READ UseMask WRITE set_UseMask)
  Q_PROPERTY(bool AutoMask READ AutoMask WRITE set_AutoMask)
  Q_PROPERTY(bool Inset READ Inset WRITE set_Inset)
  Q_PROPERTY(QImage Image READ Image)

 public:
  explicit bkCProg(QWidget* parent = nullptr);

  int value() const { return s_.value; }
  void set_value(int v);
  int Min() const { return s_.Min; }
  void set_Min(int v);
  int Max() const { return s_.Max; }
  void set_Max(int v);
  int OffsetAngle() const { return s_.OffsetAngle; }
  void set_OffsetAngle(int v);
  int Span() const { return s_.Span; }
  void set_Span(int v);
  bool Clockwise() const { return s_.Clockwise; }
  void set_Clockwise(bool v);
  int XCenter() const { return s_.XCenter; }
  void set_XCenter(int v);
  int YCenter() const { return s_.YCenter; }
  void set_YCenter(int v);
  int Radius() const { return s_.Radius; }
  void set_Radius(int v);
  bool AutoSize() const { return s_.AutoSize; }
  void set_AutoSize(bool v);
  bool ShowArc() const { return s_.ShowArc; }
  void set_ShowArc(bool v);
  bool ShowZeroLine() const { return s_.ShowZeroLine; }
  void set_ShowZeroLine(bool v);
  bool ShowNeedle() const { return s_.ShowNeedle; }
  void set_ShowNeedle(bool v);
  bool ShowCircle() const { return s_.ShowCircle; }
  void set_ShowCircle(bool v);
  bool ShowBorder() const { return s_.ShowBorder; }
  void set_ShowBorder(bool v);
  qint16 BorderWidth() const { return s_.BorderWidth; }
  void set_BorderWidth(qint16 v);
  quint32 BorderColor() const { return s_.BorderColor; }
  void set_BorderColor(quint32 v);
  quint32 CircleColor() const { return s_.CircleColor; }
  void set_CircleColor(quint32 v);
  quint32 NeedleColor() const { return s_.NeedleColor; }
  void set_NeedleColor(quint32 v);
  quint32 StartColor() const { return s_.StartColor; }
  void set_StartColor(quint32 v);
  quint32 MidColor() const { return s_.MidColor; }
  void set_MidColor(quint32 v);
  quint32 EndColor() const { return s_.EndColor; }
  void set_EndColor(quint32 v);
  bool Tricolor() const { return s_.Tricolor; }
  void set_Tricolor(bool v);
  bool Gradient() const { return s_.Gradient; }
  void set_Gradient(bool v);
  bool Fade() const { return s_.Fade; }
  void set_Fade(bool v);
  int TickStyle() const { return s_.TickStyle; }
  void set_TickStyle(int v);
  int TickPosition() const { return s_.TickPosition; }
  void set_TickPosition(int v);
  float TickFrequency() const { return s_.TickFrequency; }
  void set_TickFrequency(float v);
  qint16 TickSize() const { return s_.TickSize; }
  void set_TickSize(qint16 v);
  qint16 TickWidth() const { return s_.TickWidth; }
  void set_TickWidth(qint16 v);
  quint32 TickColor() const { return s_.TickColor; }
  void set_TickColor(quint32 v);
  bool ShowValue() const { return s_.ShowValue; }
  void set_ShowValue(bool v);
  bool ShowValueAsPercent() const { return s_.ShowValueAsPercent; }
  void set_ShowValueAsPercent(bool v);
  quint32 TextColor() const { return s_.TextColor; }
  void set_TextColor(quint32 v);
  int TextOffsetX() const { return s_.TextOffsetX; }
  void set_TextOffsetX(int v);
  int TextOffsetY() const { return s_.TextOffsetY; }
  void set_TextOffsetY(int v);
  bool TextShadow() const { return s_.TextShadow; }
  void set_TextShadow(bool v);
  quint32 TextShadowColor() const { return s_.TextShadowColor; }
  void set_TextShadowColor(quint32 v);
  qint16 TextShadowXOffset() const { return s_.TextShadowXOffset; }
  void set_TextShadowXOffset(qint16 v);
  qint16 TextShadowYOffset() const { return s_.TextShadowYOffset; }
  void set_TextShadowYOffset(qint16 v);
  QFont Font() const { return s_.Font; }
  void set_Font(const QFont& v);
  quint32 BackColor() const { return s_.BackColor; }
  void set_BackColor(quint32 v);
  QImage Picture() const { return s_.Picture; }
  void set_Picture(const QImage& v);
  quint32 MaskColor() const { return s_.MaskColor; }
  void set_MaskColor(quint32 v);
  QImage MaskPicture() const { return s_.MaskPicture; }
  void set_MaskPicture(const QImage& v);
  bool UseMask() const { return s_.UseMask; }
  void set_UseMask(bool v);
  bool AutoMask() const { return s_.AutoMask; }
  void set_AutoMask(bool v);
  bool Inset() const { return s_.Inset; }
  void set_Inset(bool v);

  // The native window the control draws in (the control has none of its own).
  WId hWnd() const { return effectiveWinId(); }
  // The background picture as it is now: the stretched Picture, or with
  // AutoMask the last drawing.
  QImage Image() const { return background_; }

  // "Refreshes the circle": redraws the whole control.
  void Repaint();
  // With a Picture, sizes the control to it (2 pixels more with Inset).
  void AutoSizeToPicture();
  // Resolves the gradient stops again (after the system colours changed).
  void RecheckColors();

  // Properties as saved; lengths in twips of `twips_per_pixel`.
  void write_properties(PropertyBag& bag, int twips_per_pixel) const;
  // Takes every property from the bag (defaults for missing keys), then
  // fits the dial to the control when AutoSize is on and applies AutoMask,
  // which redraws. Returns the keys it could not read.
  QStringList read_properties(const PropertyBag& bag, int twips_per_pixel);

  const gauge::GaugeState& state() const { return s_; }
  // Where the dial is drawn: inside the sunken border when Inset is on.
  QRect client_rect() const;

 signals:
  // A property changed, named by its saved key ("Border" for ShowBorder).
  void property_changed(const QString& key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void changed(const char* key);
  bool background_transparent() const { return s_.UseMask || s_.AutoMask; }
  void fit_geometry();
  void on_client_resized();
  QImage stretched(const QImage& picture) const;
  void apply_mask();
  void restore_pictures();

  gauge::GaugeState s_;
  gauge::Stops stops_;
  QImage drawing_;       // what the last Repaint drew, over a transparent ground
  QImage background_;    // the control's background picture, client-sized; none: BackColor
  QImage mask_;          // the transparency mask, client-sized; none: no mask
  QRegion mask_region_;  // where the mask lets the control show, in control coordinates
};

}  // namespace pq

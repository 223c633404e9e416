// The gauge's properties saved to a key file and loaded back: lengths in
// twips, defaults for missing keys, readable complaints about bad lines, and
// the wait dialog's gauge as designed.
#include "widgets/gauge_persistence.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QVariant>

#include "gauge_test_support.h"
#include "widgets/bkcprog.h"

namespace pq {
namespace {

using namespace pq::test;

// The gauge gets values the round-trip test can tell apart, such as 321, which lies above the
// default maximum of 100. A property added later needs a setting here that differs from its
// default; left at the default, it would compare equal even if it were never saved.
void set_everything(bkCProg& g) {
  // With AutoSize on, a 93 x 93 control would fit its own centre and radius over the ones set
  // below.
  g.set_AutoSize(false);
  g.set_Max(500);
  g.set_Min(20);
  g.set_value(321);
  g.set_OffsetAngle(200);
  g.set_Span(300);
  g.set_Clockwise(false);
  g.set_XCenter(47);
  g.set_YCenter(51);
  g.set_Radius(33);
  g.set_ShowZeroLine(true);
  g.set_ShowNeedle(true);
  g.set_ShowArc(false);
  g.set_ShowCircle(false);
  g.set_ShowBorder(false);
  g.set_BorderWidth(3);
  g.set_BorderColor(ole_color(1, 2, 3));
  g.set_CircleColor(ole_color(SystemColor::Highlight));
  g.set_NeedleColor(ole_color(4, 5, 6));
  g.set_StartColor(ole_color(7, 8, 9));
  g.set_MidColor(ole_color(10, 11, 12));
  g.set_EndColor(ole_color(13, 14, 15));
  g.set_Tricolor(false);
  g.set_Gradient(false);
  g.set_Fade(true);
  g.set_TickStyle(3);
  g.set_TickPosition(2);
  g.set_TickFrequency(12.75f);
  g.set_TickSize(7);
  g.set_TickWidth(2);
  g.set_TickColor(ole_color(16, 17, 18));
  g.set_ShowValueAsPercent(true);
  g.set_TextColor(ole_color(19, 20, 21));
  g.set_TextOffsetX(-4);
  g.set_TextOffsetY(9);
  g.set_TextShadow(true);
  g.set_TextShadowColor(ole_color(22, 23, 24));
  g.set_TextShadowXOffset(2);
  g.set_TextShadowYOffset(-3);
  QFont font(QStringLiteral("宋体"));
  font.setPointSizeF(10.5);
  font.setBold(true);
  font.setItalic(true);
  g.set_Font(font);
  g.set_BackColor(ole_color(25, 26, 27));
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(QColor(40, 50, 60));
  // One odd pixel in the last corner of a picture that is not square, so a flipped or flatly
  // filled copy does not compare equal.
  picture.setPixel(2, 1, 0xFF010203);
  g.set_Picture(picture);
  QImage mask(2, 2, QImage::Format_RGB32);
  mask.fill(Qt::white);
  g.set_MaskPicture(mask);
  g.set_MaskColor(ole_color(28, 29, 30));
  g.set_UseMask(true);
  g.set_Inset(true);
}

// Reduces a property's value to what the round trip has to keep. An image may come back in another
// pixel format, so both sides are brought to RGB32. A font is compared by family, size, bold and
// italic, because QFont equality also weighs attributes this test does not set. Other values pass
// unchanged.
QVariant comparable(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QImage)
    return v.value<QImage>().convertToFormat(QImage::Format_RGB32);
  if (v.metaType().id() == QMetaType::QFont) {
    const QFont f = v.value<QFont>();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(f.family())
        .arg(f.pointSizeF())
        .arg(f.bold())
        .arg(f.italic());
  }
  return v;
}

TEST(GaugePersistence, EveryPropertySurvivesAFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("gauge.props");
  bkCProg saved;
  saved.resize(93, 93);
  set_everything(saved);
  PropertyBag out;
  // Saved and loaded at the same 15 twips a pixel, lengths come back exactly: a radius of 33 is
  // stored as 495 and read as 33.
  saved.write_properties(out, 15);
  QString error;
  ASSERT_TRUE(out.write_file(path, &error)) << error.toStdString();

  PropertyBag in;
  QStringList problems;
  ASSERT_TRUE(in.read_file(path, &error, &problems)) << error.toStdString();
  EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
  bkCProg loaded;
  loaded.resize(93, 93);
  EXPECT_TRUE(loaded.read_properties(in, 15).isEmpty());
  const QMetaObject* meta = saved.metaObject();
  // Starting at propertyOffset leaves out inherited properties such as QWidget's geometry, and a
  // property newly declared on the gauge joins the comparison by itself.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    if (QByteArray(p.name()) == "Image") continue;
    SCOPED_TRACE(p.name());
    EXPECT_EQ(comparable(p.read(&loaded)), comparable(p.read(&saved)));
  }
}

TEST(GaugePersistence, LengthsAreSavedInTwipsAndLoadedByWholeDivision) {
  bkCProg g;
  g.set_AutoSize(false);
  g.set_XCenter(47);
  g.set_Radius(46);
  g.set_TextOffsetX(-3);
  g.set_TextShadowXOffset(2);
  PropertyBag bag;
  g.write_properties(bag, 15);
  EXPECT_EQ(bag.value("XCenter"), "705");
  EXPECT_EQ(bag.value("Radius"), "690");
  EXPECT_EQ(bag.value("TextOffsetX"), "-45");
  EXPECT_EQ(bag.value("TextShadowXOffset"), "30");
  // Value, Border and CircleColor were not set on g: the bag holds defaults as well as changed
  // properties.
  EXPECT_EQ(bag.value("Value"), "50");
  EXPECT_EQ(bag.value("Border"), "true");
  EXPECT_EQ(bag.value("CircleColor"), "0x8000000F");

  // At 120 dpi (12 twips a pixel) the same file gives 58 and 57 pixels.
  bkCProg other;
  // 705 / 12 is 58.75 and 690 / 12 is 57.5, and both lose their fraction. The bag also carries g's
  // AutoSize of false, which keeps these numbers from being refitted to the control.
  other.read_properties(bag, 12);
  EXPECT_EQ(other.XCenter(), 58);
  EXPECT_EQ(other.Radius(), 57);
  // A fraction of a twip is rounded first (halves to even), then divided.
  bag.set_value("XCenter", "749.5");  // 750 / 15
  // The two values pin both steps. 749.5 rounds to 750 and gives 50, where truncating first would
  // give 49; 704.5 rounds to the even 704 and gives 46, where rounding up to 705 would give 47.
  bag.set_value("Radius", "704.5");   // 704 / 15
  other.read_properties(bag, 15);
  EXPECT_EQ(other.XCenter(), 50);
  EXPECT_EQ(other.Radius(), 46);
}

TEST(GaugePersistence, MissingKeysTakeTheirDefaultsAndBadOnesAreNamed) {
  QStringList line_problems;
  const PropertyBag bag = PropertyBag::parse(
      "# comment\n\nMax = abc\nnot a property line\nSpan = 100000\nOffsetAngle = -30\n"
      "BorderWidth = 0\nXCenter = 1e300\nFont = \"宋体\" 9 wobbly\nShowArc = maybe\n",
      &line_problems);
  ASSERT_EQ(line_problems.size(), 1);
  // Comment and blank lines count towards the number. Lines without the key = value form are
  // reported here, unreadable values later by read_properties.
  EXPECT_TRUE(line_problems[0].startsWith("line 4:"));
  bkCProg g;
  g.resize(93, 93);
  const QStringList problems = g.read_properties(bag, 15);
  // Span, OffsetAngle and BorderWidth are out of range but readable, so they are adjusted without
  // a complaint.
  EXPECT_EQ(problems.size(), 4);
  for (const char* key : {"Max", "XCenter", "Font", "ShowArc"})
    EXPECT_EQ(problems.filter(QString::fromLatin1(key) + ":").size(), 1) << key;
  EXPECT_EQ(g.Max(), 100);
  EXPECT_TRUE(g.ShowArc());
  EXPECT_EQ(g.value(), 50);
  // 100000 less 277 turns of 360 leaves 280.
  EXPECT_EQ(g.Span(), 280);  // the setters' ranges hold for a file too
  EXPECT_EQ(g.OffsetAngle(), 330);
  EXPECT_EQ(g.BorderWidth(), 1);
  EXPECT_EQ(g.CircleColor(), ole_color(SystemColor::ButtonFace));
}

TEST(GaugePersistence, TransparencyIsSavedAsUseMask) {
  bkCProg g;
  g.set_AutoMask(true);
  PropertyBag bag;
  g.write_properties(bag, 15);
  EXPECT_EQ(bag.value("UseMask"), "true");
  bkCProg loaded;
  loaded.read_properties(bag, 15);
  EXPECT_TRUE(loaded.UseMask());
  // AutoMask was the one set before saving, yet the single UseMask key brings both back.
  EXPECT_TRUE(loaded.AutoMask());
}

TEST(GaugePersistence, AnUnwritableFileIsRefusedWithItsReason) {
  QTemporaryDir dir;
  PropertyBag bag;
  bag.set_value("Max", "3");
  QString error;
  EXPECT_FALSE(bag.write_file(dir.filePath("missing/folder/x.props"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(bag.read_file(dir.filePath("none.props"), &error));
  // The same string served the failed write, so the file name shows that this reason comes from
  // the read.
  EXPECT_TRUE(error.contains("none.props"));
}

TEST(GaugePersistence, TheWaitDialogsGaugeAsDesigned) {
  PropertyBag design;
  QString error;
  QStringList problems;
  ASSERT_TRUE(design.read_file(":/widgets/bkCProg1.gauge", &error, &problems))
      << error.toStdString();
  EXPECT_TRUE(problems.isEmpty());

  bkCProg g;
  // Sized before loading, because AutoSize works from the control's size: half of 93 gives the
  // centre 46, and the border takes one pixel off the radius.
  g.resize(93, 93);
  EXPECT_TRUE(g.read_properties(design, 15).isEmpty());
  EXPECT_EQ(g.Max(), 150);
  EXPECT_EQ(g.value(), 0);
  EXPECT_EQ(g.OffsetAngle(), 228);
  EXPECT_EQ(g.Span(), 270);
  EXPECT_EQ(g.TickFrequency(), 12.0f);
  EXPECT_TRUE(g.ShowNeedle());
  EXPECT_FALSE(g.ShowArc());
  EXPECT_FALSE(g.ShowCircle());
  EXPECT_TRUE(g.UseMask());
  for (quint32 c : {g.StartColor(), g.MidColor(), g.EndColor(), g.MaskColor()}) EXPECT_EQ(c, 0u);
  EXPECT_EQ(g.Font().family(), QStringLiteral("宋体"));
  EXPECT_EQ(g.Font().pointSizeF(), 9.0);
  // AutoSize fits the saved centre (47, 47) and radius 46 to the control.
  EXPECT_EQ(QPoint(g.XCenter(), g.YCenter()), QPoint(46, 46));
  EXPECT_EQ(g.Radius(), 45);

  // Changing this one key and loading into a fresh gauge shows that the file really holds 47, 47
  // and 46, and that the fitting alone changed them above.
  design.set_value("AutoSize", "false");
  bkCProg as_saved;
  as_saved.resize(93, 93);
  as_saved.read_properties(design, 15);
  EXPECT_EQ(QPoint(as_saved.XCenter(), as_saved.YCenter()), QPoint(47, 47));
  EXPECT_EQ(as_saved.Radius(), 46);
}

}  // namespace
}  // namespace pq

/*
 * Converts a GaugeState to and from the text entries of a property bag. Both directions walk the
 * table from property_infos() and visit each entry's member pointer, so the member's type selects
 * the text form and the matching parser. Lengths are multiplied by the twips factor on the way out
 * and divided by it on the way in, so both calls need the same factor for a length to come back
 * unchanged. Reading does not stop at a bad entry: it collects the problems and applies the range
 * rules once all keys are done.
 */
#include "widgets/gauge_persistence.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <limits>

#include "widgets/gauge_math.h"

namespace pq::gauge {

namespace {

// Gives the family in quotes, the point size and then the style words, as in "Arial" 9 bold. The
// quotes let parse_font find the end of a family name that contains spaces.
QString font_text(const QFont& font) {
  QString text = QLatin1Char('"') + font.family() + QLatin1Char('"') + QLatin1Char(' ') +
                 QString::number(font.pointSizeF(), 'g', 6);
  if (font.bold()) text += QStringLiteral(" bold");
  if (font.italic()) text += QStringLiteral(" italic");
  if (font.underline()) text += QStringLiteral(" underline");
  if (font.strikeOut()) text += QStringLiteral(" strikeout");
  return text;
}

std::optional<QFont> parse_font(const QString& text) {
  if (!text.startsWith(QLatin1Char('"'))) return std::nullopt;
  const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
  if (close < 0) return std::nullopt;
  QFont font(text.mid(1, close - 1));
  const QStringList words = text.mid(close + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool ok = false;
  const double points = words.isEmpty() ? 0 : words[0].toDouble(&ok);
  // With no words after the family, `ok` is still false and the text is refused. The negated
  // comparison also refuses NaN.
  if (!ok || !(points > 0) || points > 1000) return std::nullopt;
  font.setPointSizeF(points);
  // The style words may come in any order, but a single unknown one rejects the whole font.
  for (qsizetype i = 1; i < words.size(); ++i) {
    if (words[i] == QLatin1String("bold"))
      font.setBold(true);
    else if (words[i] == QLatin1String("italic"))
      font.setItalic(true);
    else if (words[i] == QLatin1String("underline"))
      font.setUnderline(true);
    else if (words[i] == QLatin1String("strikeout"))
      font.setStrikeOut(true);
    else
      return std::nullopt;
  }
  return font;
}

QString picture_text(const QImage& image) {
  // No picture is saved as empty text, which parse_picture reads back as a null image and not as
  // an error.
  if (image.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QStringLiteral("png:") + QString::fromLatin1(png.toBase64());
}

std::optional<QImage> parse_picture(const QString& text) {
  if (text.isEmpty()) return QImage();
  if (!text.startsWith(QLatin1String("png:"))) return std::nullopt;
  QImage image;
  if (!image.loadFromData(QByteArray::fromBase64(text.mid(4).toLatin1()), "PNG"))
    return std::nullopt;
  return image;
}

std::optional<bool> parse_bool(const QString& text) {
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

std::optional<long long> parse_whole(const QString& text, long long low, long long high) {
  bool ok = false;
  const long long v = text.toLongLong(&ok);
  // The bounds are those of the target member, so the caller's cast to a narrower type cannot
  // change the number.
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

// A length in twips back to pixels: rounded to a whole number of twips
// (halves to even), then divided by the factor, dropping the remainder.
std::optional<long long> parse_twips(const QString& text, int twips_per_pixel, long long low,
                                     long long high) {
  bool ok = false;
  const double twips = text.toDouble(&ok);
  // The limit of 1e15 keeps the conversion to long long in range.
  if (!ok || !std::isfinite(twips) || std::fabs(twips) > 1e15) return std::nullopt;
  // With 15 twips per pixel, 30 gives 2 and 44 still gives 2; 44.5 rounds to 44 first, 45 gives 3.
  const long long pixels = static_cast<long long>(std::nearbyint(twips)) / twips_per_pixel;
  if (pixels < low || pixels > high) return std::nullopt;
  return pixels;
}

template <typename T>
constexpr long long lowest = std::numeric_limits<T>::min();
template <typename T>
constexpr long long highest = std::numeric_limits<T>::max();

}  // namespace

int screen_twips_per_pixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
  if (!(dpi > 0)) return 15;
  // 96 dpi gives 15, 120 gives 12 and 144 gives 10.
  const int factor = static_cast<int>(std::lround(1440.0 / dpi));
  // Above 2880 dpi the quotient rounds to 0, which could not serve as a divisor.
  return factor > 0 ? factor : 15;
}

void write_state(const GaugeState& state, int twips_per_pixel, PropertyBag& bag) {
  for (const PropertyInfo& p : property_infos()) {
    const QString key = QString::fromLatin1(p.key);
    QString text;
    // This entry is not a copy of one member: it is true when either of the two mask flags is set.
    if (p.saved == Saved::Transparent) {
      text = (state.UseMask || state.AutoMask) ? QStringLiteral("true") : QStringLiteral("false");
    } else if (p.saved == Saved::Twips || p.saved == Saved::TwipsSingle) {
      // The field of a twips entry must point to an int or a 16-bit member; std::get throws for
      // any other type.
      const double pixels = std::holds_alternative<int GaugeState::*>(p.field)
                                ? state.*std::get<int GaugeState::*>(p.field)
                                : state.*std::get<std::int16_t GaugeState::*>(p.field);
      const double twips = pixels * twips_per_pixel;
      // 17 digits are enough to restore a double exactly, and 9 a float.
      text = p.saved == Saved::Twips ? QString::number(twips, 'g', 17)
                                     : QString::number(static_cast<float>(twips), 'g', 9);
    } else {
      // The branches here and in read_state must stay in step, or a saved value no longer loads. A
      // 32-bit unsigned member is written as 0x and eight hex digits, so 255 becomes 0x000000FF;
      // the prefix is added apart from the digits so that its x stays lower case.
      std::visit(
          [&](auto member) {
            using T = std::remove_cvref_t<decltype(state.*member)>;
            const T& v = state.*member;
            if constexpr (std::is_same_v<T, bool>)
              text = v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, std::uint32_t>)
              text = QStringLiteral("0x") +
                     QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
            else if constexpr (std::is_same_v<T, float>)
              text = QString::number(v, 'g', 9);
            else if constexpr (std::is_same_v<T, QFont>)
              text = font_text(v);
            else if constexpr (std::is_same_v<T, QImage>)
              text = picture_text(v);
            else
              text = QString::number(v);
          },
          p.field);
    }
    bag.set_value(key, text);
  }
}

QStringList read_state(const PropertyBag& bag, int twips_per_pixel, GaugeState& state) {
  // parse_twips divides by this factor, so zero must not get through.
  if (twips_per_pixel <= 0) twips_per_pixel = 15;
  QStringList problems;
  // The defaults are whatever `state` holds on entry, so the caller passes in a state already
  // filled with them. The copy is taken before the loop starts to overwrite the members.
  const GaugeState defaults = state;
  for (const PropertyInfo& p : property_infos()) {
    const QString key = QString::fromLatin1(p.key);
    const std::optional<QString> text = bag.value(key);
    bool readable = true;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(state.*member)>;
          T& v = state.*member;
          // Set to the default first, so a missing key or a failed parse leaves a valid value
          // behind.
          v = defaults.*member;
          // A missing key leaves `readable` true and is not reported. That is also why the message
          // below can use *text: it is built only when there was text to read.
          if (!text) return;
          if constexpr (std::is_same_v<T, bool>) {
            const auto b = parse_bool(*text);
            if (b) v = *b;
            readable = b.has_value();
          } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            bool ok = false;
            // Base 0 lets the prefix choose the base, so both 0x1F and 31 are accepted; a leading
            // 0 means octal.
            const uint c = text->toUInt(&ok, 0);
            if (ok) v = c;
            readable = ok;
          } else if constexpr (std::is_same_v<T, float>) {
            bool ok = false;
            const float f = text->toFloat(&ok);
            // toFloat accepts "nan" and "inf", which must not reach the drawing arithmetic.
            readable = ok && std::isfinite(f);
            if (readable) v = f;
          } else if constexpr (std::is_same_v<T, QFont>) {
            const auto f = parse_font(*text);
            if (f) v = *f;
            readable = f.has_value();
          } else if constexpr (std::is_same_v<T, QImage>) {
            const auto image = parse_picture(*text);
            if (image) v = *image;
            readable = image.has_value();
          } else {
            const auto whole = (p.saved == Saved::Twips || p.saved == Saved::TwipsSingle)
                                   ? parse_twips(*text, twips_per_pixel, lowest<T>, highest<T>)
                                   : parse_whole(*text, lowest<T>, highest<T>);
            if (whole) v = static_cast<T>(*whole);
            readable = whole.has_value();
          }
        },
        p.field);
    if (!readable) problems.append(QStringLiteral("%1: cannot read \"%2\"").arg(key, *text));
  }
  // The setters' ranges, so that a hand-edited file cannot ask for more.
  state.OffsetAngle = normalized_offset_angle(state.OffsetAngle);
  // Runs after the loop because it corrects defaults and loaded values alike. Values corrected
  // here are not added to the problems.
  state.Span = normalized_span(state.Span);
  if (state.Min < 0) state.Min = 0;
  if (state.BorderWidth < 1) state.BorderWidth = 1;
  if (state.TickWidth < 1) state.TickWidth = 1;
  return problems;
}

}  // namespace pq::gauge

#include "quality/harmonic_limits.h"

#include <array>
#include <limits>

namespace pq::quality {

namespace {

constexpr double kAnyHigher = std::numeric_limits<double>::infinity();

struct Gb14549Row {
  const char* level;
  double kv;
  // The row of a system's nominal line voltage: 6.6 kV is a 6 kV system,
  // 20 kV is held to the 10 kV row, 38.5 kV to 35 kV, 72.5 kV to 66 kV.
  double up_to_line_kv;
  double thd, odd, even;
};

// GB/T 14549-1993 "Quality of electric energy supply - Harmonics in public
// supply network": phase voltage harmonic limits.
constexpr std::array<Gb14549Row, 6> kGb14549{{
    {"0.38kV", 0.38, 1.0, 5.0, 4.0, 2.0},
    {"6kV", 6, 6.6, 4.0, 3.2, 1.6},
    {"10kV", 10, 20.0, 4.0, 3.2, 1.6},
    {"35kV", 35, 38.5, 3.0, 2.4, 1.2},
    {"66kV", 66, 72.5, 3.0, 2.4, 1.2},
    {"110kV", 110, kAnyHigher, 2.0, 1.6, 0.8},
}};

// EN 50160, table of individual harmonic voltages at the supply terminals
// (10-minute means, 95 % of a week), orders 2 to 25; nothing above 25.
double en50160_order(int order) {
  switch (order) {
    case 2:
      return 2.0;
    case 3:
      return 5.0;
    case 4:
      return 1.0;
    case 5:
      return 6.0;
    case 7:
      return 5.0;
    case 9:
      return 1.5;
    case 11:
      return 3.5;
    case 13:
      return 3.0;
    case 15:
      return 0.5;
    case 17:
      return 2.0;
    case 19:
      return 1.5;
    case 21:
      return 0.5;
    case 23:
      return 1.5;
    case 25:
      return 1.5;
    default:
      return 0.5;  // even orders 6 to 24
  }
}

struct Ieee519Band {
  double up_to_kv;  // the band holds bus voltages up to this (inclusive)
  double each, thd;
  const char* name;
  double level_kv;      // the bus voltage that stands for the band among the levels
  const char* caption;  // the band as a choice box shows it
};

// IEEE 519-2014, table 1: voltage distortion limits at the point of common
// coupling, by bus voltage.
constexpr std::array<Ieee519Band, 4> kIeee519{{
    {1.0, 5.0, 8.0, "V <= 1 kV", 1.0, "≤1kV"},
    {69.0, 3.0, 5.0, "1 kV < V <= 69 kV", 69.0, "1~69kV"},
    {161.0, 1.5, 2.5, "69 kV < V <= 161 kV", 161.0, "69~161kV"},
    {kAnyHigher, 1.0, 1.5, "161 kV < V", 220.0, ">161kV"},
}};

HarmonicLimits table(QString id, QString title, QString source, double thd, int last_order) {
  HarmonicLimits l;
  l.id = std::move(id);
  l.title = std::move(title);
  l.source = std::move(source);
  l.thd = thd;
  l.last_order = last_order;
  l.order_limit.assign(last_order + 1, 0.0);
  return l;
}

}  // namespace

std::optional<double> HarmonicLimits::limit(int order) const {
  if (order < 2 || order > last_order) return std::nullopt;
  return order_limit[order];
}

std::optional<HarmonicLimits> gb14549(const QString& level) {
  for (const auto& row : kGb14549) {
    if (level.compare(QLatin1String(row.level), Qt::CaseInsensitive) != 0) continue;
    QString kv = QString::fromLatin1(row.level).chopped(2);
    auto l = table(QStringLiteral("gb14549:%1").arg(QLatin1String(row.level)),
                   QStringLiteral("GB/T 14549-1993 %1 kV").arg(kv),
                   QStringLiteral("GB/T 14549-1993, phase voltage harmonic limits"), row.thd,
                   kHighestOrder);
    for (int k = 2; k <= kHighestOrder; ++k) l.order_limit[k] = k % 2 ? row.odd : row.even;
    return l;
  }
  return std::nullopt;
}

std::vector<LimitLevel> gb14549_levels() {
  std::vector<LimitLevel> levels;
  for (const auto& row : kGb14549) {
    const QString name = QString::fromLatin1(row.level);
    levels.push_back({name, name, row.kv, row.up_to_line_kv});
  }
  return levels;
}

HarmonicLimits en50160() {
  auto l = table(QStringLiteral("en50160"), QStringLiteral("EN 50160"),
                 QStringLiteral("EN 50160, harmonic voltages at the supply terminals"), 8.0, 25);
  for (int k = 2; k <= 25; ++k) l.order_limit[k] = en50160_order(k);
  return l;
}

HarmonicLimits ieee519(double bus_kv) {
  const Ieee519Band* band = &kIeee519.back();
  for (const auto& b : kIeee519) {
    if (bus_kv <= b.up_to_kv) {
      band = &b;
      break;
    }
  }
  auto l =
      table(QStringLiteral("ieee519:%1kV").arg(bus_kv),
            QStringLiteral("IEEE 519-2014 %1 kV (%2)").arg(bus_kv).arg(QLatin1String(band->name)),
            QStringLiteral("IEEE 519-2014, table 1, voltage distortion limits"), band->thd,
            kHighestOrder);
  for (int k = 2; k <= kHighestOrder; ++k) l.order_limit[k] = band->each;
  return l;
}

std::vector<LimitLevel> ieee519_levels() {
  std::vector<LimitLevel> levels;
  for (const auto& b : kIeee519)
    levels.push_back({QStringLiteral("%1kV").arg(b.level_kv), QString::fromUtf8(b.caption),
                      b.level_kv, b.up_to_kv});
  return levels;
}

}  // namespace pq::quality

#include "quality/limit_choice.h"

#include <cmath>

namespace pq::quality {

namespace {

const QStringList kGbLevels = {"0.38kV", "6kV", "10kV", "35kV", "66kV", "110kV"};

LimitChoice refused(const QString& why) {
  return {std::nullopt, why + QStringLiteral("; valid: ") + harmonic_limit_names().join(", ")};
}

// "0.4kV", "400V", "10 kV" -> kV; nothing when it is not a positive voltage.
std::optional<double> bus_kv(QString level) {
  level = level.trimmed().toLower();
  double scale = 1.0;
  if (level.endsWith("kv")) {
    level.chop(2);
  } else if (level.endsWith('v')) {
    level.chop(1);
    scale = 0.001;
  } else {
    return std::nullopt;
  }
  bool ok = false;
  const double v = level.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
  return v * scale;
}

}  // namespace

QStringList harmonic_limit_names() {
  QStringList names;
  for (const auto& level : kGbLevels) names << "gb14549:" + level;
  names << "en50160"
        << "ieee519:<bus voltage, e.g. 0.4kV>";
  return names;
}

LimitChoice choose_harmonic_limits(const QString& name) {
  const QString standard = name.section(':', 0, 0).trimmed().toLower();
  const bool has_level = name.contains(':');
  const QString level = name.section(':', 1);
  if (standard == "gb14549") {
    if (!has_level) return refused(QStringLiteral("gb14549 needs a voltage level"));
    if (auto l = gb14549(level.trimmed())) return {l, {}};
    return refused(QStringLiteral("unknown gb14549 level '%1'").arg(level));
  }
  if (standard == "en50160") {
    if (has_level) return refused(QStringLiteral("en50160 has no level"));
    return {en50160(), {}};
  }
  if (standard == "ieee519") {
    if (!has_level) return refused(QStringLiteral("ieee519 needs the bus voltage"));
    if (auto kv = bus_kv(level)) return {ieee519(*kv), {}};
    return refused(QStringLiteral("unknown ieee519 bus voltage '%1'").arg(level));
  }
  return refused(QStringLiteral("unknown standard '%1'").arg(name));
}

}  // namespace pq::quality

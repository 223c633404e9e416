// The harmonic limits a user names, as pqlink takes them: "gb14549:10kV",
// "en50160", "ieee519:0.4kV" (the standard, then the level where it has one).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "quality/harmonic_limits.h"

namespace pq::quality {

struct LimitChoice {
  std::optional<HarmonicLimits> limits;
  QString error;  // why the name was refused, with the valid names
};

LimitChoice choose_harmonic_limits(const QString& name);
// Every name choose_harmonic_limits takes (IEEE 519 with an example level).
QStringList harmonic_limit_names();
// One name of each standard, with its example level: "gb14549:10kV", "en50160".
QStringList harmonic_limit_examples();

}  // namespace pq::quality

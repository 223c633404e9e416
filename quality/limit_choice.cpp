/*
 * Resolves a typed "standard:level" name to harmonic limits through the standards' registry.
 * Refusals carry the list of valid names, built from the same registry, so the message follows it
 * when a standard is added.
 */
#include "quality/limit_choice.h"

#include "quality/standards.h"

namespace pq::quality {

namespace {

LimitChoice refused(const QString& why) {
  return {std::nullopt, why + QStringLiteral("; valid: ") + harmonic_limit_names().join(", ")};
}

// The registry's own spelling of a typed level; none when it offers no such level.
std::optional<QString> offered_level(const Standard& s, const QString& typed) {
  for (const LimitLevel& level : s.levels)
    if (level.name.compare(typed, Qt::CaseInsensitive) == 0) return level.name;
  return std::nullopt;
}

}  // namespace

QStringList harmonic_limit_names() {
  QStringList names;
  for (const Standard* s : standards_for(Judgement::kHarmonicLimits)) {
    if (s->any_level)
      names << QStringLiteral("%1:<%2, e.g. %3>").arg(s->id, s->level_word, s->example_level);
    else if (s->levels.empty())
      names << s->id;
    else
      for (const LimitLevel& level : s->levels) names << s->id + u':' + level.name;
  }
  return names;
}

QStringList harmonic_limit_examples() {
  QStringList names;
  for (const Standard* s : standards_for(Judgement::kHarmonicLimits))
    names << (s->has_level() ? s->id + u':' + s->example_level : s->id);
  return names;
}

// For "gb14549: 10KV" the part before the first colon picks the standard, and the rest is trimmed
// and matched without regard to case to give "10kV".
LimitChoice choose_harmonic_limits(const QString& name) {
  const Standard* s = find_standard(Judgement::kHarmonicLimits, name.section(':', 0, 0).trimmed());
  if (!s) return refused(QStringLiteral("unknown standard '%1'").arg(name));
  // The colon is tested apart from the level text, so "en50160:" is refused for having a level,
  // even an empty one.
  const bool has_level = name.contains(':');
  const QString level = name.section(':', 1);
  if (!s->has_level()) {
    if (has_level) return refused(QStringLiteral("%1 has no level").arg(s->id));
    return {s->harmonic_limits(QString()), {}};
  }
  if (!has_level) return refused(QStringLiteral("%1 needs %2").arg(s->id, s->level_wanted));
  const std::optional<QString> offered = offered_level(*s, level.trimmed());
  // An offered level is passed on in the registry's spelling. A standard with any_level also gets
  // other text as typed, and may still turn it down by returning no limits.
  if (offered || s->any_level) {
    if (auto l = s->harmonic_limits(offered.value_or(level))) return {l, {}};
  }
  return refused(QStringLiteral("unknown %1 %2 '%3'").arg(s->id, s->level_word, level));
}

}  // namespace pq::quality

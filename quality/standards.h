// The standards the program judges by, in one list: each with the id a user
// types (pqlink's --limits and --standard), the caption its choice box shows,
// its levels, its source and what it is used for. The harmonics window's box,
// the report dialog's box, pqlink's usage and parsing and the report's choice
// of standard set read this list; the bash completion and the man page list
// standard_ids(). A new standard is one entry in standards.cpp and its
// figures in harmonic_limits or supply_limits.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "quality/harmonic_limits.h"
#include "quality/supply_limits.h"

namespace pq::quality {

// What a standard is used for.
enum class Judgement {
  kHarmonicLimits,  // the voltage harmonics and THDu of one acquisition
  kReportSet,       // a power-quality report: voltage, frequency and THDu of a run
};
inline constexpr std::array<Judgement, 2> kJudgements = {Judgement::kHarmonicLimits,
                                                         Judgement::kReportSet};

// A report's standard set: the limits of each quantity it judges.
struct ReportSet {
  QString basis;  // the report's "依据" line
  // The supply voltage's band for a system of this nominal phase voltage (V)
  // and supply; none where the set has no figure for it.
  std::optional<DeviationLimit> (*voltage)(double phase_v, Supply supply) = nullptr;
  // The frequency's band; no function: the set holds no frequency figure.
  std::optional<DeviationLimit> (*frequency)(bool small_capacity) = nullptr;
  // The harmonic-limit standard THDu is held to, at the level of the line voltage.
  QString harmonics;
  double thd_share = 1.0;  // share of the THDu values that must lie within

  // The weekly assessment of 10-minute values (quality/weekly_assessment.h).
  // The band every 10-minute voltage must lie in (EN 50160: +10 %/-15 %, N2);
  // none: the voltage's own band is the only one.
  std::optional<DeviationLimit> (*voltage_always)() = nullptr;
  // The 10-second frequency means' band for a share of them and the band for
  // all of them; none: the set's frequency band above, for all of them.
  std::optional<DeviationLimit> (*frequency_10s)() = nullptr;
  std::optional<DeviationLimit> (*frequency_10s_always)() = nullptr;
  // The harmonic orders judged (up to this one) and the share of each
  // order's 10-minute values that must lie within its limit.
  int last_assessed_order = kHighestOrder;
  double harmonic_share = 1.0;
};

struct Standard {
  QString id;       // "gb14549", "gb": as typed, before the level's colon
  QString caption;  // "GB/T 14549": in a choice box, before the level's caption
  QString source;   // the documents the figures come from
  // The levels offered (none: the standard has no level).
  std::vector<LimitLevel> levels;
  // Any voltage may be typed as the level (IEEE 519's bus voltage); the
  // levels are then the ones offered in boxes and completion.
  bool any_level = false;
  QString level_word;     // "level", "bus voltage": in pqlink's refusals
  QString level_wanted;   // "a voltage level", "the bus voltage"
  QString example_level;  // the level pqlink's usage names as an example
  std::vector<Judgement> serves;
  std::vector<Judgement> default_for;  // the one chosen when none is
  // kHarmonicLimits: the limits at a level (the registry's own spelling of
  // one of its levels, the typed voltage for any_level, empty without levels).
  std::optional<HarmonicLimits> (*harmonic_limits)(const QString& level) = nullptr;
  ReportSet report;  // kReportSet

  bool serves_for(Judgement j) const;
  bool has_level() const { return any_level || !levels.empty(); }
  // The level a system of this line voltage (kV) is held to; none without levels.
  const LimitLevel* level_for_line_kv(double line_kv) const;
};

// Every standard, in the order boxes and usage texts list them.
const std::vector<Standard>& standards();
std::vector<const Standard*> standards_for(Judgement j);
const Standard& default_standard(Judgement j);
// The standard of that id (any letter case) serving j; none for another id.
const Standard* find_standard(Judgement j, const QString& id);

// The caption and the report's basis in the program's language (the fields
// hold the Chinese source: the registry may be made before the translator).
QString shown_caption(const Standard& s);
QString shown_basis(const ReportSet& set);

// One choice a user has: the id as typed ("gb14549:10kV", "en50160", "gb")
// and the caption its box shows ("GB/T 14549 10kV").
struct StandardItem {
  QString id;
  QString caption;
};
std::vector<StandardItem> standard_items(Judgement j);
// The ids of standard_items: what pqlink takes and the completion offers.
QStringList standard_ids(Judgement j);

// "gb or en", "a, b or c": the ids for a refusal.
QString ids_or_text(const QStringList& ids);

}  // namespace pq::quality

/*
 * Holds the registry of standards and the lookups over it. registry() builds the entries once, on
 * the first call of standards(), and the lookups hand out pointers into that list, which stay
 * valid because it is never changed afterwards. Harmonic standards and report sets share the list
 * and are told apart by what they serve; a report set names its harmonic standard by id. Captions
 * are stored untranslated and translated each time they are shown.
 */
#include "quality/standards.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

using J = Judgement;

// "0.4kV", "400V", "10 kV" -> kV; nothing when it is not a positive voltage.
std::optional<double> bus_kv(QString level) {
  // Case and outer spaces are ignored, and a unit is required: "400V" gives 400 x 0.001 = 0.4,
  // while a bare "400" gives nothing.
  level = level.trimmed().toLower();
  double scale = 1.0;
  // Tested before the plain "v", which "kv" also ends with.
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

// The order of the entries matters: it is the order of the choices, and the first entry serving a
// judgement is the fallback default.
std::vector<Standard> registry() {
  std::vector<Standard> all;

  Standard gb14549_limits;
  gb14549_limits.id = QStringLiteral("gb14549");
  gb14549_limits.caption = QStringLiteral("GB/T 14549");
  gb14549_limits.source = QStringLiteral("GB/T 14549-1993");
  gb14549_limits.levels = gb14549_levels();
  gb14549_limits.level_word = QStringLiteral("level");
  gb14549_limits.level_wanted = QStringLiteral("a voltage level");
  gb14549_limits.example_level = QStringLiteral("10kV");
  gb14549_limits.serves = {J::kHarmonicLimits};
  gb14549_limits.default_for = {J::kHarmonicLimits};
  gb14549_limits.harmonic_limits = gb14549;
  all.push_back(gb14549_limits);

  Standard en50160_limits;
  en50160_limits.id = QStringLiteral("en50160");
  en50160_limits.caption = QStringLiteral("EN 50160");
  en50160_limits.source = QStringLiteral("EN 50160");
  en50160_limits.serves = {J::kHarmonicLimits};
  // The limit functions are plain function pointers, so these lambdas cannot capture anything.
  // This one ignores the level, as the standard has a single table.
  en50160_limits.harmonic_limits = [](const QString&) -> std::optional<HarmonicLimits> {
    return en50160();
  };
  all.push_back(en50160_limits);

  Standard ieee519_limits;
  ieee519_limits.id = QStringLiteral("ieee519");
  ieee519_limits.caption = QStringLiteral("IEEE 519");
  ieee519_limits.source = QStringLiteral("IEEE 519-2014, table 1");
  ieee519_limits.levels = ieee519_levels();
  ieee519_limits.any_level = true;
  ieee519_limits.level_word = QStringLiteral("bus voltage");
  ieee519_limits.level_wanted = QStringLiteral("the bus voltage");
  ieee519_limits.example_level = QStringLiteral("0.4kV");
  ieee519_limits.serves = {J::kHarmonicLimits};
  ieee519_limits.harmonic_limits = [](const QString& level) -> std::optional<HarmonicLimits> {
    // Any voltage that bus_kv can read is accepted here, not just the levels offered; other text
    // gives no limits.
    if (const auto kv = bus_kv(level)) return ieee519(*kv);
    return std::nullopt;
  };
  all.push_back(ieee519_limits);

  Standard gb_set;
  gb_set.id = QStringLiteral("gb");
  // The registry is made once, maybe before the translator: shown through
  // shown_caption() and shown_basis().
  gb_set.caption = QString::fromUtf8(
      QT_TRANSLATE_NOOP("pq::quality", "GB（GB/T 12325、GB/T 15945、GB/T 14549）"));
  gb_set.source = QStringLiteral("GB/T 12325-2008, GB/T 15945-2008, GB/T 14549-1993");
  gb_set.serves = {J::kReportSet};
  gb_set.default_for = {J::kReportSet};
  gb_set.report.basis = QString::fromUtf8(
      QT_TRANSLATE_NOOP("pq::quality", "国家标准（GB/T 12325、GB/T 15945、GB/T 14549）"));
  // A single-phase supply is judged by its phase voltage, a three-phase one
  // by its line voltage (its class).
  gb_set.report.voltage = [](double phase_v, Supply supply) {
    // For a nominal 220 V, a single-phase supply passes 220 and a three-phase one about 381.
    return gb12325(supply == Supply::kSinglePhase ? phase_v : phase_v * std::sqrt(3.0), supply);
  };
  gb_set.report.frequency = [](bool small_capacity) -> std::optional<DeviationLimit> {
    return gb15945(small_capacity);
  };
  // Must match the id of an entry serving kHarmonicLimits, since harmonic_limits_for looks it up
  // and uses the result without a check.
  gb_set.report.harmonics = QStringLiteral("gb14549");
  all.push_back(gb_set);

  Standard en_set;
  en_set.id = QStringLiteral("en");
  en_set.caption = QStringLiteral("EN 50160");
  en_set.source = QStringLiteral("EN 50160");
  // Not marked as a default, so this set applies only when chosen, or as one of the further sets
  // of a weekly assessment.
  en_set.serves = {J::kReportSet};
  en_set.report.basis = QStringLiteral("EN 50160");
  en_set.report.voltage = [](double, Supply) -> std::optional<DeviationLimit> {
    return en50160_voltage();
  };
  // The EN set holds no frequency figure here: frequency is shown, not judged.
  en_set.report.harmonics = QStringLiteral("en50160");
  // EN 50160 holds THD to 8 % for 95 % of the values, as the supply voltage.
  en_set.report.thd_share = 0.95;
  // Over each week: every 10-minute value within +10 %/-15 %, the 10-second
  // frequency means within +-1 % for 99.5 % and +4 %/-6 % always, each
  // harmonic order up to 25 within its limit for 95 % of the values.
  en_set.report.voltage_always = []() -> std::optional<DeviationLimit> {
    return en50160_voltage_always();
  };
  en_set.report.frequency_10s = []() -> std::optional<DeviationLimit> {
    return en50160_frequency();
  };
  en_set.report.frequency_10s_always = []() -> std::optional<DeviationLimit> {
    return en50160_frequency_always();
  };
  en_set.report.last_assessed_order = 25;
  en_set.report.harmonic_share = 0.95;
  all.push_back(en_set);

  return all;
}

}  // namespace

bool Standard::serves_for(Judgement j) const {
  return std::find(serves.begin(), serves.end(), j) != serves.end();
}

// Takes the first level whose upper edge is not below the voltage, so levels must be listed in
// ascending order. An edge belongs to its own level, and a voltage above every edge gets the last
// one.
const LimitLevel* Standard::level_for_line_kv(double line_kv) const {
  if (levels.empty()) return nullptr;
  for (const LimitLevel& level : levels)
    if (line_kv <= level.up_to_line_kv) return &level;
  return &levels.back();
}

// The static list gives each entry a fixed address, which PollStatisticsOptions and RunAssessor
// rely on when they keep or compare pointers.
const std::vector<Standard>& standards() {
  static const std::vector<Standard> all = registry();
  return all;
}

std::vector<const Standard*> standards_for(Judgement j) {
  std::vector<const Standard*> out;
  for (const Standard& s : standards())
    if (s.serves_for(j)) out.push_back(&s);
  return out;
}

// Needs at least one entry serving j, because front() is taken when none is marked as default.
const Standard& default_standard(Judgement j) {
  for (const Standard* s : standards_for(j))
    if (std::find(s->default_for.begin(), s->default_for.end(), j) != s->default_for.end())
      return *s;
  return *standards_for(j).front();
}

// Ids need to be unique only within one judgement, as the search covers just the entries serving
// j.
const Standard* find_standard(Judgement j, const QString& id) {
  for (const Standard* s : standards_for(j))
    if (s->id.compare(id, Qt::CaseInsensitive) == 0) return s;
  return nullptr;
}

// The stored caption is the lookup key, in the same context as its QT_TRANSLATE_NOOP mark; a text
// without a translation comes back unchanged.
QString shown_caption(const Standard& s) {
  return QCoreApplication::translate("pq::quality", s.caption.toUtf8().constData());
}

QString shown_basis(const ReportSet& set) {
  return QCoreApplication::translate("pq::quality", set.basis.toUtf8().constData());
}

// A standard without levels gives one item with its bare id; one with levels gives an item per
// level and none for the bare id.
std::vector<StandardItem> standard_items(Judgement j) {
  std::vector<StandardItem> items;
  for (const Standard* s : standards_for(j)) {
    if (s->levels.empty()) items.push_back({s->id, shown_caption(*s)});
    for (const LimitLevel& level : s->levels)
      items.push_back({s->id + u':' + level.name, shown_caption(*s) + u' ' + level.caption});
  }
  return items;
}

QStringList standard_ids(Judgement j) {
  QStringList ids;
  for (const StandardItem& item : standard_items(j)) ids << item.id;
  return ids;
}

// Lists of none or one return early, so back() is never called on an empty list.
QString ids_or_text(const QStringList& ids) {
  if (ids.size() < 2) return ids.join(QString());
  return ids.mid(0, ids.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
         ids.back();
}

}  // namespace pq::quality

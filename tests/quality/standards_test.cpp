// The registry of standards holds together: ids unique, one default per
// judgement, levels ascending, and every id a user is offered (boxes,
// completion) taken back by the parsers pqlink reads --limits and --standard
// with, naming the same standard.
#include "quality/standards.h"

#include <gtest/gtest.h>

#include <set>

#include "quality/limit_choice.h"
#include "quality/set_limits.h"

namespace pq::quality {
namespace {

const char* name_of(Judgement j) {
  // Any judgement other than kHarmonicLimits is labelled as the report set, so a further
  // enumerator would need its own name here.
  return j == Judgement::kHarmonicLimits ? "harmonic limits" : "report set";
}

TEST(Standards, IdsAndCaptionsAreUniqueWithinAJudgement) {
  for (Judgement j : kJudgements) {
    SCOPED_TRACE(name_of(j));
    // The sets are created afresh for each judgement, so a standard that serves both may use the
    // same id in each.
    std::set<QString> ids, item_ids, captions;
    for (const Standard* s : standards_for(j)) {
      EXPECT_FALSE(s->id.contains(':')) << s->id.toStdString();
      // insert().second is false when the key is already there. Ids are lowered first because
      // lookups further down accept them in upper case, where two ids differing in case alone
      // would collide.
      EXPECT_TRUE(ids.insert(s->id.toLower()).second) << s->id.toStdString();
    }
    for (const StandardItem& item : standard_items(j)) {
      EXPECT_TRUE(item_ids.insert(item.id.toLower()).second) << item.id.toStdString();
      EXPECT_TRUE(captions.insert(item.caption).second) << item.caption.toStdString();
    }
    // Guards against an empty registry, with which the loops above would pass without checking
    // anything.
    EXPECT_FALSE(item_ids.empty());
  }
}

TEST(Standards, EveryJudgementHasOneDefaultAndEveryStandardAUse) {
  for (Judgement j : kJudgements) {
    int defaults = 0;
    // Counts over the whole registry, so a judgement with no default fails just as one with two
    // does. A standard that lists the same judgement twice in default_for also counts twice.
    for (const Standard& s : standards())
      for (Judgement d : s.default_for) {
        if (d != j) continue;
        ++defaults;
        EXPECT_TRUE(s.serves_for(j)) << s.id.toStdString() << " is a default it does not serve";
      }
    EXPECT_EQ(defaults, 1) << name_of(j);
  }
  for (const Standard& s : standards()) EXPECT_FALSE(s.serves.empty()) << s.id.toStdString();
}

TEST(Standards, LevelsAscendAndALevelledStandardSaysHowToTypeOne) {
  for (const Standard& s : standards()) {
    SCOPED_TRACE(s.id.toStdString());
    // Strict comparison of neighbours proves the whole list ascending and free of duplicates. A
    // list of no or one level passes untested.
    for (std::size_t i = 1; i < s.levels.size(); ++i) {
      EXPECT_LT(s.levels[i - 1].kv, s.levels[i].kv) << s.levels[i].name.toStdString();
      EXPECT_LT(s.levels[i - 1].up_to_line_kv, s.levels[i].up_to_line_kv)
          << s.levels[i].name.toStdString();
    }
    if (s.has_level()) {
      EXPECT_FALSE(s.example_level.isEmpty());
      EXPECT_FALSE(s.level_word.isEmpty());
      EXPECT_FALSE(s.level_wanted.isEmpty());
    }
  }
}

TEST(Standards, EveryHarmonicLimitIdRoundTripsThroughTheLimitsParser) {
  // Takes the listed ids together with the typed examples, so the parser is tried on both kinds of
  // input a user is shown.
  QStringList names = standard_ids(Judgement::kHarmonicLimits) + harmonic_limit_examples();
  for (const QString& id : names) {
    SCOPED_TRACE(id.toStdString());
    const LimitChoice choice = choose_harmonic_limits(id);
    // ASSERT leaves the test at the first id that is refused, because the checks after it
    // dereference limits.
    ASSERT_TRUE(choice.limits) << choice.error.toStdString();
    EXPECT_EQ(choice.limits->id, id);
    EXPECT_GT(choice.limits->thd, 0);
    // Upper-case input must be accepted and still give back the registry's own spelling, not the
    // text as typed.
    const LimitChoice shouted = choose_harmonic_limits(id.toUpper());
    ASSERT_TRUE(shouted.limits) << shouted.error.toStdString();
    EXPECT_EQ(shouted.limits->id, id);
  }
  for (const Standard* s : standards_for(Judgement::kHarmonicLimits))
    EXPECT_TRUE(s->harmonic_limits) << s->id.toStdString();
}

TEST(Standards, EveryReportSetRoundTripsAndHoldsEachVoltageClassToALimit) {
  for (const QString& id : standard_ids(Judgement::kReportSet)) {
    SCOPED_TRACE(id.toStdString());
    const Standard* set = find_standard(Judgement::kReportSet, id.toUpper());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->id, id);
    EXPECT_FALSE(set->report.basis.isEmpty());
    EXPECT_TRUE(set->report.voltage);
    // A report set refers to its harmonic limits by id. This catches a reference that no longer
    // resolves after a standard is renamed or removed.
    ASSERT_NE(find_standard(Judgement::kHarmonicLimits, set->report.harmonics), nullptr)
        << set->report.harmonics.toStdString();
    // Phase voltages from a 100 V secondary to a 110 kV system.
    for (double nominal_v : {57.7, 220.0, 3464.0, 5774.0, 20207.0, 63509.0}) {
      PollStatisticsOptions o;
      o.nominal_v = nominal_v;
      o.standards = set;
      // set_limits chooses by the nominal phase voltage. The values are line voltages divided by
      // sqrt(3): 57.7 V is 100 V, 3464 V is 6 kV, 5774 V is 10 kV, 20207 V is 35 kV and 63509 V is
      // 110 kV.
      const SetLimits l = set_limits(o);
      ASSERT_TRUE(l.thd) << nominal_v;
      EXPECT_GT(*l.thd->high, 0) << nominal_v;
    }
  }
}

}  // namespace
}  // namespace pq::quality

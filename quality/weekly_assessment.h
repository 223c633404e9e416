// The weekly assessment of 10-minute values, as EN 50160 and the GB set
// judge a survey: for each 7-day period of a run (from its first interval)
// and for the run as a whole, per quantity N (unflagged values), N1 (outside
// the band a share of them must lie in), N2 (outside the band all of them
// must lie in, where the set has one), the 95th percentile and the verdict:
// compliant when N - N1 reaches the share of N and N2 is 0. Flagged
// intervals are left out of the counts and counted apart.
//
// Quantities: the supply voltage (each phase's 10-minute RMS, its deviation
// from the nominal), the frequency (10-second means, or polled values when
// the polls are too sparse for them), THDu (10-minute RMS of the polled
// values) and each harmonic order the set limits (10-minute RMS of the
// acquisitions). The 95th percentile is that of the deviation's magnitude
// for the voltage (%) and the frequency (Hz), of the value for THDu and the
// orders (%); nearest rank.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "quality/harmonic_judgement.h"
#include "quality/poll_statistics_options.h"
#include "quality/supply_limits.h"
#include "quality/ten_minute_values.h"

namespace pq::quality {

inline constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;

// One quantity's rule in a set: where its values come from and its bands,
// as edges in the value's own unit (V, Hz, %).
struct AssessedQuantity {
  enum class Source { kVoltage, kFrequency, kThd, kHarmonic };
  Source source = Source::kVoltage;
  int order = 0;                         // kHarmonic
  QString name;                          // "电压偏差", "频率", "THDu", "5次谐波"
  QString unit;                          // "%", "Hz"
  QString limit;                         // "±10%（95%的值）；+10%/−15%（全部）"
  QString basis;                         // where the figures come from
  DeviationLimit band;                   // N1: outside it
  double reference = 0, per_unit = 1;    // the edges: reference + edge x per_unit
  std::optional<DeviationLimit> always;  // N2: outside it
};

// The quantities a report set assesses, for the options' nominal values.
std::vector<AssessedQuantity> assessed_quantities(const PollStatisticsOptions& options);

struct QuantityVerdict {
  std::size_t quantity = 0;  // its index in SetVerdict::quantities
  std::int64_t n = 0, n1 = 0;
  std::optional<std::int64_t> n2;  // none: the set has no such band
  double p95 = 0;                  // meaningful when n > 0
  Verdict verdict = Verdict::kNotMeasured;
};

struct PeriodVerdict {
  // [start, end): a week from the first interval (to the end of its last
  // interval), or the whole run.
  std::int64_t start_ms = 0, end_ms = 0;
  bool whole_run = false;
  std::int64_t intervals = 0, flagged = 0;  // 10-minute values, and those left out
  std::vector<QuantityVerdict> rows;        // in the order of the quantities
  bool complies() const;
};

struct SetVerdict {
  const Standard* set = nullptr;
  std::vector<AssessedQuantity> quantities;
  std::vector<PeriodVerdict> periods;  // the weeks, then the whole run
};

// Fed the 10-minute values in time order; the verdicts when finished.
class WeeklyAssessment {
 public:
  explicit WeeklyAssessment(const PollStatisticsOptions& options);
  WeeklyAssessment(const WeeklyAssessment&) = delete;
  WeeklyAssessment& operator=(const WeeklyAssessment&) = delete;
  void add(const TenMinuteValue& v);
  SetVerdict finish();

 private:
  struct Tally {
    std::int64_t n = 0, n1 = 0, n2 = 0;
    std::vector<float> magnitudes;
    void add(const AssessedQuantity& q, double value);
    QuantityVerdict verdict(const AssessedQuantity& q, std::size_t index);
  };
  struct Period {
    std::int64_t start_ms = 0, end_ms = 0, intervals = 0, flagged = 0;
    std::vector<Tally> tallies;
  };
  void close_week();
  PeriodVerdict verdict_of(Period& p, std::int64_t end_ms, bool whole);

  PollStatisticsOptions options_;
  SetVerdict result_;
  std::optional<Period> week_;
  Period run_;
  std::int64_t first_ms_ = 0, last_end_ms_ = 0;
  bool any_ = false;
};

}  // namespace pq::quality

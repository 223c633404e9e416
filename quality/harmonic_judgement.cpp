#include "quality/harmonic_judgement.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

// The instrument sends single-precision values: 3.2 arrives as 3.2000000477,
// which is the limit as closely as the instrument can say it, so a value equal
// to the limit in single precision lies at the limit.
bool within(double measured, double limit) {
  return measured <= limit || static_cast<float>(measured) <= static_cast<float>(limit);
}

JudgedValue judge(int order, double measured, std::optional<double> limit) {
  JudgedValue v;
  v.order = order;
  v.measured = measured;
  v.limit = limit;
  if (!std::isfinite(measured)) {
    v.verdict = Verdict::kNotMeasured;
  } else if (limit) {
    v.verdict = within(measured, *limit) ? Verdict::kComplies : Verdict::kExceeds;
    // At the limit in single precision: no margin left, none missing.
    v.margin =
        v.verdict == Verdict::kComplies ? std::max(0.0, *limit - measured) : *limit - measured;
  }
  return v;
}

void keep_worst(std::optional<JudgedValue>& worst, const JudgedValue& v) {
  if (!v.limit || v.verdict == Verdict::kNotMeasured) return;
  if (!worst || v.margin < worst->margin) worst = v;
}

}  // namespace

HarmonicJudgement judge_harmonics(const HarmonicLimits& limits,
                                  const std::vector<double>& harmonics, double thd) {
  HarmonicJudgement j;
  j.thd = judge(0, thd, limits.thd);
  keep_worst(j.worst, j.thd);
  const int last = std::min<int>(kHighestOrder, static_cast<int>(harmonics.size()));
  for (int order = 2; order <= last; ++order) {
    j.orders.push_back(judge(order, harmonics[order - 1], limits.limit(order)));
    keep_worst(j.worst, j.orders.back());
  }
  j.complies = j.thd.verdict != Verdict::kExceeds &&
               std::none_of(j.orders.begin(), j.orders.end(),
                            [](const JudgedValue& v) { return v.verdict == Verdict::kExceeds; });
  return j;
}

}  // namespace pq::quality

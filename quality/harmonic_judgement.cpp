#include "quality/harmonic_judgement.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

JudgedValue judge(int order, double measured, std::optional<double> limit) {
  JudgedValue v;
  v.order = order;
  v.measured = measured;
  v.limit = limit;
  if (!std::isfinite(measured)) {
    v.verdict = Verdict::kNotMeasured;
  } else if (limit) {
    v.margin = *limit - measured;
    v.verdict = measured <= *limit ? Verdict::kComplies : Verdict::kExceeds;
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

/*
 * Spreads one pass over a run's polls, failed polls and acquisitions to two consumers. The
 * aggregator hands each 10-minute value through a callback to one weekly assessment per report set
 * and then to the result, while the event finder watches the polls and failures directly. finish()
 * flushes both, collects the verdicts and moves the result out, so an assessor serves one run
 * only. The free functions word interval flags and the basis of the figures for display.
 */
#include "quality/run_assessment.h"

#include <QCoreApplication>

#include "quality/set_limits.h"

namespace pq::quality {

namespace {

// The first assessed quantity drawn from the frequency supplies the band; if there is none, the
// event finder leaves the frequency unwatched.
std::optional<DeviationLimit> event_frequency_band(const PollStatisticsOptions& o) {
  const std::vector<AssessedQuantity> q = assessed_quantities(o);
  for (const AssessedQuantity& a : q)
    if (a.source == AssessedQuantity::Source::kFrequency) return a.band;
  return std::nullopt;
}

}  // namespace

RunAssessor::RunAssessor(const PollStatisticsOptions& options, std::int64_t poll_interval_ms)
    : aggregator_(poll_interval_ms,
                  [this](TenMinuteValue&& v) {
                    // The weekly assessments must see the value before its 10-second means are
                    // cleared and before it is moved into the result.
                    for (auto& w : weekly_) w->add(v);
                    v.frequency_10s = {};
                    result_.intervals.push_back(std::move(v));
                  }),
      events_(options.nominal_v, options.nominal_hz, event_frequency_band(options)) {
  result_.options = options;
  result_.poll_interval_ms = aggregator_.poll_interval_ms();
  result_.dense_frequency = aggregator_.dense();
  weekly_.push_back(std::make_unique<WeeklyAssessment>(options));
  for (const Standard* s : standards_for(Judgement::kReportSet)) {
    // Compared by address, so options.standards must point into the registry; a copy of an entry
    // would have its set assessed twice.
    if (s == options.standards) continue;
    PollStatisticsOptions other = options;
    other.standards = s;
    weekly_.push_back(std::make_unique<WeeklyAssessment>(other));
  }
}

RunAssessor::~RunAssessor() = default;

void RunAssessor::poll(const PolledValues& p) {
  ++result_.polls;
  aggregator_.poll(p);
  events_.poll(p);
}

void RunAssessor::failed(std::int64_t t_ms) {
  ++result_.failed;
  aggregator_.failed(t_ms);
  events_.failed(t_ms);
}

void RunAssessor::acquisition(std::int64_t t_ms, const std::vector<double>& orders) {
  ++result_.acquisitions;
  aggregator_.acquisition(t_ms, orders);
}

RunAssessment RunAssessor::finish() {
  // Closed before the weekly assessments, so that an interval delivered now still reaches them
  // through the callback.
  aggregator_.finish();
  events_.finish();
  result_.events = events_.events();
  for (auto& w : weekly_) result_.sets.push_back(w->finish());
  return std::move(result_);
}

QString flags_text_zh(unsigned flags) {
  QStringList words;
  if (flags & kPartial) words << QCoreApplication::translate("pq::quality", "不完整时段");
  if (flags & kFailedPoll) words << QCoreApplication::translate("pq::quality", "轮询失败");
  if (flags & kGap) words << QCoreApplication::translate("pq::quality", "间断");
  if (flags & kFewPolls) words << QCoreApplication::translate("pq::quality", "轮询不足");
  return words.join(QCoreApplication::translate("pq::quality", "、"));
}

// Letters keep the order of flags_text_zh: kPartial with kGap gives "PG", no flags an empty
// string.
QString flags_letters(unsigned flags) {
  QString s;
  if (flags & kPartial) s += u'P';
  if (flags & kFailedPoll) s += u'F';
  if (flags & kGap) s += u'G';
  if (flags & kFewPolls) s += u'L';
  return s;
}

QString ten_minute_label() {
  return QCoreApplication::translate(
      "pq::quality",
      "10分钟值由轮询值估算（各时段内轮询值的均方根，按UTC整10分钟对齐），"
      "并非IEC 61000-4-30 A级或S级的无间断聚合值；标记的时段不计入统计。");
}

QStringList not_assessed_zh() {
  return {
      QCoreApplication::translate("pq::quality", "电压暂降与暂升：需要半周波有效值，轮询无法得到"),
      QCoreApplication::translate("pq::quality", "闪变：需要闪变仪的短时闪变值 Pst"),
      QCoreApplication::translate("pq::quality", "三相不平衡：仪表只给出一相电压")};
}

QString frequency_basis_zh(bool dense) {
  return dense
             ? QCoreApplication::translate("pq::quality",
                                           "频率按10秒平均值判定（轮询间隔不超过2秒）")
             : QCoreApplication::translate(
                   "pq::quality", "轮询间隔大于2秒，无法得到10秒平均值：频率以各次轮询值代替判定");
}

}  // namespace pq::quality

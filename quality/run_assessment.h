// A run assessed as the standards assess a survey, from its polled values:
// the 10-minute values with their flags, the weekly verdict under every
// report set of the registry (the chosen one first) and the slow events, all
// from one pass over the run's rows in time order. GUI-free; the journal's
// reader feeds it (report/journal_assessment.h), tests feed it directly.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "quality/slow_events.h"
#include "quality/ten_minute_values.h"
#include "quality/weekly_assessment.h"

namespace pq::quality {

struct RunAssessment {
  PollStatisticsOptions options;
  std::int64_t poll_interval_ms = 0;
  bool dense_frequency = false;  // 10-second means; else polled values
  std::int64_t polls = 0, failed = 0, acquisitions = 0;
  // Without their 10-second means (kept only while assessed).
  std::vector<TenMinuteValue> intervals;
  std::vector<SetVerdict> sets;  // the chosen set first
  std::vector<SlowEvent> events;
};

class RunAssessor {
 public:
  // poll_interval_ms: the run's (0: unknown; see estimate_poll_interval).
  RunAssessor(const PollStatisticsOptions& options, std::int64_t poll_interval_ms);
  ~RunAssessor();
  void poll(const PolledValues& p);
  void failed(std::int64_t t_ms);
  void acquisition(std::int64_t t_ms, const std::vector<double>& orders);
  RunAssessment finish();

 private:
  RunAssessment result_;
  std::vector<std::unique_ptr<WeeklyAssessment>> weekly_;
  TenMinuteAggregator aggregator_;
  SlowEventFinder events_;
};

// The words of the assessment: the flags of an interval ("部分时段、轮询失败"),
// one word each for a table ("P F G L"), and what the polls cannot assess.
// The _zh texts are written in Chinese and shown in the program's language
// (the letters stay for scripts).
QString flags_text_zh(unsigned flags);
QString flags_letters(unsigned flags);
QString ten_minute_label();
QStringList not_assessed_zh();
QString frequency_basis_zh(bool dense);

}  // namespace pq::quality

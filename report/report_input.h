// What a power-quality report is made from, kept apart from where it comes
// from: the polls arrive through a PollSource one at a time (a journal run, a
// patrol's file, a test's list), so a week of polls never sits in memory.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "quality/poll_statistics.h"
#include "quality/run_assessment.h"

namespace pq::report {

class PollSource {
 public:
  virtual ~PollSource() = default;
  // The next poll into `poll`; false when there is none left.
  virtual bool next(quality::PolledValues& poll) = 0;
};

// Polls held in a list (tests, small runs).
class ListPollSource : public PollSource {
 public:
  explicit ListPollSource(std::vector<quality::PolledValues> polls) : polls_(std::move(polls)) {}
  bool next(quality::PolledValues& poll) override {
    if (at_ >= polls_.size()) return false;
    poll = polls_[at_++];
    return true;
  }

 private:
  std::vector<quality::PolledValues> polls_;
  std::size_t at_ = 0;
};

// One harmonic acquisition: THDu and the voltage harmonics, orders 1..50.
struct HarmonicSnapshot {
  QDateTime time;
  double thd_u = 0;
  std::vector<double> voltage;
};

// The title block: which instrument, at which address, and who made the report.
struct ReportTitle {
  QString instrument;  // the instrument's identity, as the main window shows it
  QString connection;  // "COM3, 9600" or "192.168.1.10:502"
  int address = 1;
  QString program_version;
  QDateTime generated;
  // The run's UTC offset: its times as it saw them (the machine's local
  // time without one).
  std::optional<int> utc_offset_s;
};

struct ReportInput {
  ReportTitle title;
  quality::PollStatisticsOptions options;
  // The acquisition in the run's span, if any: its bar chart with the limits.
  std::optional<HarmonicSnapshot> harmonics;
  // The run assessed as the standards assess (10-minute values, the weekly
  // verdict, events): two more pages when given.
  std::optional<quality::RunAssessment> assessment;
};

// Every poll of the source through the statistics.
quality::PollReport gather(PollSource& source, const quality::PollStatisticsOptions& options);

}  // namespace pq::report

// 10-minute values estimated from polled values: per 10-minute interval
// aligned to the UTC clock (00:00, 00:10 ...), the RMS of the polled voltages
// of each phase, the mean frequency, the RMS of the polled THDu and of each
// harmonic order of the acquisitions in it, the polls, the coverage and the
// flags that say the interval is not whole.
//
// An approximation, not IEC 61000-4-30 Class A or S: a PC polling now and
// then sees samples, not the gap-free 10/12-cycle values the standard
// aggregates. What the polls cannot give (dips and swells need half-cycle RMS
// values, flicker a flickermeter's Pst, unbalance the three phases) is not
// assessed.
//
// An interval is flagged (left out of the weekly counts) when any of these holds:
//  - kPartial: the run began or ended inside it, leaving more than one poll
//    interval of it before the run's first row or after its last;
//  - kFailedPoll: a failed poll (a silent instrument, a lost line) lies in it;
//  - kGap: a pause between two successive rows of the run (good or failed
//    polls) longer than the gap limit (3 poll intervals) overlaps it;
//  - kFewPolls: it holds fewer good polls than 90 % of the polls 10 minutes
//    of the poll interval would give.
// Coverage: good polls x poll interval / 10 minutes, at most 1.
//
// Frequency: with polls at most 2 s apart (at least 5 in 10 s) the interval
// keeps its 10-second means (aligned to the clock, the mean of the polls in
// each); sparser polls give no 10-second means, and each polled frequency
// stands for its own 10 s instead (said so in the report).
//
// Streamed: rows come in time order, each interval is handed on when the
// next begins; nothing of the run is kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "quality/poll_statistics.h"

namespace pq::quality {

inline constexpr std::int64_t kTenMinutesMs = 600000;
inline constexpr std::int64_t kTenSecondsMs = 10000;
// Polls at most this far apart give 10-second frequency means.
inline constexpr std::int64_t kDensePollMs = 2000;

enum IntervalFlag : unsigned {
  kPartial = 1u << 0,
  kFailedPoll = 1u << 1,
  kGap = 1u << 2,
  kFewPolls = 1u << 3,
};

struct TenMinuteValue {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::int64_t start_ms = 0;  // UTC, a whole 10 minutes
  int polls = 0;              // good polls
  int failed = 0;             // failed polls
  int acquisitions = 0;       // harmonic acquisitions
  double coverage = 0;
  unsigned flags = 0;
  int phases = 0;
  std::array<double, 3> voltage{kNaN, kNaN, kNaN};  // RMS of each phase, V
  double voltage_min = kNaN, voltage_max = kNaN;    // lowest and highest polled voltage
  double frequency = kNaN;                          // mean, Hz
  double thd = kNaN;                                // RMS of the polled THDu, %
  std::vector<double> harmonics;  // RMS of each order 1..n of the acquisitions; empty without
  // The 10-second frequency means (or polled frequencies, when sparse).
  std::vector<float> frequency_10s;

  bool flagged() const { return flags != 0; }
};

// The poll interval of a run from its first rows' times: the median spacing;
// 0 with fewer than two rows.
std::int64_t estimate_poll_interval(std::vector<std::int64_t> times);

// The interval start (UTC, a whole 10 minutes) a time falls in.
std::int64_t ten_minute_start(std::int64_t t_ms);

class TenMinuteAggregator {
 public:
  using Sink = std::function<void(TenMinuteValue&&)>;
  // poll_interval_ms: the run's (given or estimated; 0: unknown, taken as 10 s).
  TenMinuteAggregator(std::int64_t poll_interval_ms, Sink sink);

  // Rows in time order.
  void poll(const PolledValues& p);
  void failed(std::int64_t t_ms);
  // Orders 1..n in % of the fundamental (index 0 is order 1).
  void acquisition(std::int64_t t_ms, const std::vector<double>& orders);
  // The last interval handed on.
  void finish();

  std::int64_t poll_interval_ms() const { return interval_ms_; }
  std::int64_t gap_ms() const { return 3 * interval_ms_; }
  bool dense() const { return interval_ms_ <= kDensePollMs; }
  // Polls 10 minutes of this interval give; the 90 % of them a whole interval needs.
  int expected_polls() const;

 private:
  void enter(std::int64_t t_ms);
  void close();
  void flush_ten_seconds();
  void row_at(std::int64_t t_ms);

  std::int64_t interval_ms_;
  Sink sink_;
  bool open_ = false;
  bool any_row_ = false;
  std::int64_t last_row_ms_ = 0;
  TenMinuteValue v_;
  std::array<double, 3> sum_sq_{};
  std::array<int, 3> n_u_{};
  double sum_f_ = 0, sum_thd_sq_ = 0;
  int n_f_ = 0, n_thd_ = 0;
  std::vector<double> harmonic_sq_;
  std::int64_t window_ms_ = -1;
  double window_sum_ = 0;
  int window_n_ = 0;
};

}  // namespace pq::quality

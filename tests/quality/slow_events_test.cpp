// Slow events at their edges: a dip exactly one poll long is none, two polls
// are one; a lost line (failed polls) is never an interruption; interruption,
// over-voltage and frequency stretches with their start, end and extreme.
#include "quality/slow_events.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pq::quality {
namespace {

// Marks a failed poll in the tables below. NaN compares unequal even to itself, so the test
// recognises it with std::isnan.
constexpr double kFail = std::numeric_limits<double>::quiet_NaN();

// The end is the time of the poll that closed the event: the first poll back to normal, the failed
// poll, or the run's last poll. Polls are 1 s apart, so an index into volts is also a time in
// seconds.
struct Expected {
  EventKind kind;
  int start, end;  // seconds
  double extreme;
  bool cut_short;
};

struct EventCase {
  const char* what;
  // If hertz is given it needs an entry for each volt, since both are read with the same index.
  std::vector<double> volts;  // one a second; NaN a failed poll
  std::vector<double> hertz;  // empty: 50 Hz throughout
  std::vector<Expected> events;
};

class SlowEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(SlowEvents, AtTheirEdges) {
  const EventCase& c = GetParam();
  // Nominal 220 V and 50 Hz, with the frequency held to +-0.2 Hz.
  SlowEventFinder f(220, 50, gb15945(false));
  for (std::size_t i = 0; i < c.volts.size(); ++i) {
    const std::int64_t t = static_cast<std::int64_t>(i) * 1000;
    // A failed poll has no reading to judge. Passed on as 0 V it would look like an interruption.
    if (std::isnan(c.volts[i])) {
      f.failed(t);
      continue;
    }
    PolledValues p;
    p.time_ms = t;
    // With one phase measured, the two zeros in voltage are fillers that must not count as
    // interruptions.
    p.phases = 1;
    p.voltage = {c.volts[i], 0, 0};
    p.frequency = c.hertz.empty() ? 50.0 : c.hertz[i];
    f.poll(p);
  }
  // Closes an event still open after the last poll. The over-voltage case relies on this for its
  // single, cut-short event.
  f.finish();
  const auto& got = f.events();
  ASSERT_EQ(got.size(), c.events.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(got[i].kind, c.events[i].kind);
    EXPECT_EQ(got[i].start_ms, c.events[i].start * 1000);
    EXPECT_EQ(got[i].end_ms, c.events[i].end * 1000);
    EXPECT_DOUBLE_EQ(got[i].extreme, c.events[i].extreme);
    EXPECT_EQ(got[i].cut_short, c.events[i].cut_short);
  }
}

// 198 V is exactly 90 % of 220 V and still normal. In the interruption case 10 V still belongs to
// the interruption, which therefore ends at 6 s with the first 100 V; the under-voltage is split
// into two events around it, neither cut short. In the frequency case 50.3 and 49.7 Hz are equally
// far from 50, and the first stays the extreme. The float 50.2 is about 50.2000008, yet it must
// count as back within the band, so the event ends at 3 s.
INSTANTIATE_TEST_SUITE_P(
    Edges, SlowEvents,
    ::testing::Values(
        EventCase{"a dip exactly one poll long is no event", {220, 190, 220, 220}, {}, {}},
        EventCase{"a dip two polls long",
                  {220, 190, 185, 220},
                  {},
                  {{EventKind::kUnderVoltage, 1, 3, 185, false}}},
        EventCase{"198 V is not below 90 %", {220, 198, 198, 220}, {}, {}},
        EventCase{"a lost line is no interruption", {220, kFail, kFail, kFail, 220}, {}, {}},
        EventCase{"an under-voltage cut short by a failed poll",
                  {220, 150, 140, kFail, 220},
                  {},
                  {{EventKind::kUnderVoltage, 1, 3, 140, true}}},
        EventCase{"an interruption inside an under-voltage",
                  {220, 100, 90, 0, 5, 10, 100, 100, 220},
                  {},
                  {{EventKind::kUnderVoltage, 1, 3, 90, false},
                   {EventKind::kInterruption, 3, 6, 0, false},
                   {EventKind::kUnderVoltage, 6, 8, 100, false}}},
        EventCase{"an over-voltage to the run's end",
                  {220, 243, 250, 245},
                  {},
                  {{EventKind::kOverVoltage, 1, 3, 250, true}}},
        EventCase{"the frequency outside +-0.2 Hz",
                  {220, 220, 220, 220, 220},
                  {50, 50.3, 49.7, static_cast<float>(50.2), 50},
                  {{EventKind::kFrequency, 1, 3, 50.3, false}}}));

}  // namespace
}  // namespace pq::quality

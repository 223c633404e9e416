/*
 * Folds time-ordered polls, failures and harmonic acquisitions into one open 10-minute value and
 * hands it to the sink when a later interval begins. Rows pass through row_at(), which spots
 * pauses, then enter(), which closes the old interval and opens the next; poll() then adds to
 * running sums that close() turns into means and RMS values. The caller must end with finish(), or
 * the last interval stays unsent.
 */
#include "quality/ten_minute_values.h"

#include <algorithm>
#include <cmath>

namespace pq::quality {

namespace {

// Division truncates toward zero, so a negative time with a remainder needs one step more: -1 with
// step 600000 gives -600000, not 0.
std::int64_t floor_to(std::int64_t t, std::int64_t step) {
  const std::int64_t q = t / step;
  return (t % step < 0 ? q - 1 : q) * step;
}

constexpr std::int64_t kUnknownIntervalMs = 10000;

}  // namespace

std::int64_t estimate_poll_interval(std::vector<std::int64_t> times) {
  if (times.size() < 2) return 0;
  std::vector<std::int64_t> spacing;
  // Repeated or backward times give no spacing, so they cannot pull the median to zero.
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) spacing.push_back(times[i] - times[i - 1]);
  if (spacing.empty()) return 0;
  // With an even count this is the upper of the two middle spacings: 1000 and 3000 give 3000.
  auto mid = spacing.begin() + static_cast<std::ptrdiff_t>(spacing.size() / 2);
  std::nth_element(spacing.begin(), mid, spacing.end());
  return *mid;
}

std::int64_t ten_minute_start(std::int64_t t_ms) { return floor_to(t_ms, kTenMinutesMs); }

TenMinuteAggregator::TenMinuteAggregator(std::int64_t poll_interval_ms, Sink sink)
    : interval_ms_(poll_interval_ms > 0 ? poll_interval_ms : kUnknownIntervalMs),
      sink_(std::move(sink)) {}

// The floor of 1 matters for poll intervals longer than ten minutes, where the division gives 0.
int TenMinuteAggregator::expected_polls() const {
  return static_cast<int>(std::max<std::int64_t>(1, kTenMinutesMs / interval_ms_));
}

void TenMinuteAggregator::enter(std::int64_t t_ms) {
  const std::int64_t start = ten_minute_start(t_ms);
  // A late row is counted in the open interval, since the one it belongs to may already be with
  // the sink.
  if (open_ && start <= v_.start_ms) return;  // this interval (or a row out of order)
  if (open_) close();
  open_ = true;
  v_ = TenMinuteValue{};
  v_.start_ms = start;
  sum_sq_ = {};
  n_u_ = {};
  sum_f_ = sum_thd_sq_ = 0;
  n_f_ = n_thd_ = 0;
  harmonic_sq_.clear();
  window_ms_ = -1;
  // The run's first row more than a poll interval into its interval.
  if (!any_row_ && t_ms - start > interval_ms_) v_.flags |= kPartial;
}

void TenMinuteAggregator::row_at(std::int64_t t_ms) {
  // Exactly three poll intervals is still no gap: at 1 s polls, 3000 ms passes and 3001 ms is
  // flagged. Intervals lying wholly inside a pause are not opened, so the sink gets nothing for
  // them.
  if (any_row_ && t_ms - last_row_ms_ > gap_ms()) {
    // The pause overlaps the interval it began in (still open when it is
    // the same) and the one it ends in.
    if (open_ && ten_minute_start(last_row_ms_) == v_.start_ms &&
        ten_minute_start(t_ms) != v_.start_ms)
      v_.flags |= kGap;
    // The old interval's flag had to be set before this call, which may hand it on; the new one's
    // comes after, because opening resets the flags.
    enter(t_ms);
    v_.flags |= kGap;
  } else {
    enter(t_ms);
  }
  if (!any_row_ || t_ms > last_row_ms_) last_row_ms_ = t_ms;
  any_row_ = true;
}

// An empty window adds nothing, so calling this again at close is harmless.
void TenMinuteAggregator::flush_ten_seconds() {
  if (window_n_ > 0) v_.frequency_10s.push_back(static_cast<float>(window_sum_ / window_n_));
  window_sum_ = 0;
  window_n_ = 0;
}

void TenMinuteAggregator::poll(const PolledValues& p) {
  row_at(p.time_ms);
  ++v_.polls;
  const int phases = std::clamp(p.phases, 0, 3);
  v_.phases = std::max(v_.phases, phases);
  for (int k = 0; k < phases; ++k) {
    const double u = p.voltage[static_cast<std::size_t>(k)];
    if (!std::isfinite(u)) continue;
    sum_sq_[static_cast<std::size_t>(k)] += u * u;
    ++n_u_[static_cast<std::size_t>(k)];
    // The extremes start as NaN, which std::min would keep, so the first finite voltage is taken
    // as it is.
    v_.voltage_min = std::isfinite(v_.voltage_min) ? std::min(v_.voltage_min, u) : u;
    v_.voltage_max = std::isfinite(v_.voltage_max) ? std::max(v_.voltage_max, u) : u;
  }
  if (std::isfinite(p.frequency)) {
    sum_f_ += p.frequency;
    ++n_f_;
    if (dense()) {
      const std::int64_t w = floor_to(p.time_ms, kTenSecondsMs);
      // window_ms_ starts at -1, which is no multiple of 10 s, so an interval's first frequency
      // opens a window. Ten minutes are a whole number of windows, so none straddles two
      // intervals.
      if (w != window_ms_) {
        flush_ten_seconds();
        window_ms_ = w;
      }
      window_sum_ += p.frequency;
      ++window_n_;
    } else {
      v_.frequency_10s.push_back(static_cast<float>(p.frequency));
    }
  }
  if (std::isfinite(p.thd_u)) {
    sum_thd_sq_ += p.thd_u * p.thd_u;
    ++n_thd_;
  }
}

void TenMinuteAggregator::failed(std::int64_t t_ms) {
  row_at(t_ms);
  ++v_.failed;
  v_.flags |= kFailedPoll;
}

// Enters the interval without counting as a row, so an acquisition during a pause does not hide
// the gap between polls.
void TenMinuteAggregator::acquisition(std::int64_t t_ms, const std::vector<double>& orders) {
  enter(t_ms);
  ++v_.acquisitions;
  if (harmonic_sq_.size() < orders.size()) harmonic_sq_.resize(orders.size(), 0.0);
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (std::isfinite(orders[i])) harmonic_sq_[i] += orders[i] * orders[i];
}

void TenMinuteAggregator::close() {
  // Must come before the hand-over, or the last 10-second mean would be missing from the value.
  flush_ten_seconds();
  for (std::size_t k = 0; k < 3; ++k)
    if (n_u_[k] > 0) v_.voltage[k] = std::sqrt(sum_sq_[k] / n_u_[k]);
  if (n_f_ > 0) v_.frequency = sum_f_ / n_f_;
  if (n_thd_ > 0) v_.thd = std::sqrt(sum_thd_sq_ / n_thd_);
  if (v_.acquisitions > 0) {
    v_.harmonics.resize(harmonic_sq_.size());
    for (std::size_t i = 0; i < harmonic_sq_.size(); ++i)
      v_.harmonics[i] = std::sqrt(harmonic_sq_[i] / v_.acquisitions);
  }
  v_.coverage = std::min(1.0, static_cast<double>(v_.polls) * static_cast<double>(interval_ms_) /
                                  static_cast<double>(kTenMinutesMs));
  // Whole-number form of the 90 % test: at 1 s polls 600 are expected, so 540 pass and 539 are
  // flagged.
  if (v_.polls * 10 < expected_polls() * 9) v_.flags |= kFewPolls;
  open_ = false;
  sink_(std::move(v_));
}

void TenMinuteAggregator::finish() {
  if (!open_) return;
  // The run's last row more than a poll interval before its interval's end.
  if (any_row_ && v_.start_ms + kTenMinutesMs - last_row_ms_ > interval_ms_) v_.flags |= kPartial;
  close();
}

}  // namespace pq::quality

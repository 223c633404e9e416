/*
 * Turns the stream of traffic events into totals without asking the link anything. add() sorts an
 * event by its direction, then a received one by its verdict, and feeds replies that came whole
 * into the round-trip minimum, maximum, sum and step histogram. Sums, mean and percentile are
 * worked out from these on demand, and lines() prints everything under fixed names. The counters
 * hold no lock, so calls from different threads must not overlap.
 */
#include "link/link_counters.h"

#include <algorithm>
#include <cmath>

namespace pq {

namespace {

// Width of a histogram step: a round trip of 12345 µs is counted in step 1234, which reads back as
// 12340 µs.
constexpr qint64 kStepUs = 10;

QString ms_text(double ms) { return QString::number(ms, 'f', 2); }

}  // namespace

// A reason has to be listed here to get its own line in lines(). refused_total() sums the map
// instead, so it counts an unlisted one as well.
const std::vector<AttemptVerdict>& LinkCounters::refusal_reasons() {
  static const std::vector<AttemptVerdict> reasons = {
      AttemptVerdict::CrcError,     AttemptVerdict::ShortReply,       AttemptVerdict::ParityError,
      AttemptVerdict::WrongAddress, AttemptVerdict::WrongFunction,    AttemptVerdict::WrongCount,
      AttemptVerdict::WrongEcho,    AttemptVerdict::WrongTransaction, AttemptVerdict::WrongProtocol,
      AttemptVerdict::WrongLength,  AttemptVerdict::MbapFrame,        AttemptVerdict::RtuFrame,
  };
  return reasons;
}

// Built from the displayed text by lower-casing it and joining the words: "CRC error" becomes
// crc_error.
QString LinkCounters::reason_key(AttemptVerdict reason) {
  return attempt_text({reason, 0}).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

void LinkCounters::add(const TrafficEvent& event) {
  switch (event.direction) {
    case TrafficDirection::Sent:
      ++attempts_;
      // A retry carries attempt 2 or higher and counts as an attempt only; an event left at the
      // default 0 counts as a request too.
      if (event.attempt <= 1) ++requests_;
      bytes_sent_ += static_cast<quint64>(event.bytes.size());
      return;
    case TrafficDirection::Discarded:
      bytes_received_ += static_cast<quint64>(event.bytes.size());
      return;
    case TrafficDirection::Received:
      break;
  }
  bytes_received_ += static_cast<quint64>(event.bytes.size());
  const AttemptVerdict verdict = event.verdict.verdict;
  bool whole = true;  // a frame came and was judged
  switch (verdict) {
    case AttemptVerdict::Good:
      ++good_;
      break;
    case AttemptVerdict::TimeOut:
      ++time_outs_;
      whole = false;
      break;
    case AttemptVerdict::Stopped:
      ++stopped_;
      whole = false;
      break;
    case AttemptVerdict::NotSent:
      ++not_sent_;
      whole = false;
      break;
    case AttemptVerdict::Exception:
      ++exceptions_[event.verdict.exception_code];
      break;
    // These two count as refused but give no round trip, unlike the refusals that fall to the
    // default case.
    case AttemptVerdict::ShortReply:
    case AttemptVerdict::ParityError:
      ++refused_[verdict];
      whole = false;
      break;
    default:
      ++refused_[verdict];
      break;
  }
  // A negative round trip, the field's default, means it was not measured; 0 is accepted as a real
  // value.
  if (!whole || event.round_trip_us < 0) return;
  const qint64 us = event.round_trip_us;
  // The first round trip sets both ends. Without the zero check the minimum would stay at its
  // initial 0.
  if (round_trips_ == 0 || us < round_trip_min_us_) round_trip_min_us_ = us;
  if (round_trips_ == 0 || us > round_trip_max_us_) round_trip_max_us_ = us;
  ++round_trips_;
  round_trip_sum_us_ += double(us);
  ++round_trip_steps_[us / kStepUs];
}

quint64 LinkCounters::refused(AttemptVerdict reason) const {
  const auto it = refused_.find(reason);
  return it == refused_.end() ? 0 : it->second;
}

quint64 LinkCounters::refused_total() const {
  quint64 total = 0;
  for (const auto& [reason, n] : refused_) total += n;
  return total;
}

quint64 LinkCounters::exceptions() const {
  quint64 total = 0;
  for (const auto& [code, n] : exceptions_) total += n;
  return total;
}

quint64 LinkCounters::exceptions(int code) const {
  const auto it = exceptions_.find(code);
  return it == exceptions_.end() ? 0 : it->second;
}

// Each Received event raises exactly one of these counts, so the sum is the number of Received
// events added since the last reset.
quint64 LinkCounters::verdicts() const {
  return good_ + time_outs_ + refused_total() + exceptions() + stopped_ + not_sent_;
}

double LinkCounters::round_trip_min_ms() const { return double(round_trip_min_us_) / 1000.0; }
double LinkCounters::round_trip_max_ms() const { return double(round_trip_max_us_) / 1000.0; }

double LinkCounters::round_trip_mean_ms() const {
  return round_trips_ == 0 ? 0.0 : round_trip_sum_us_ / double(round_trips_) / 1000.0;
}

// Accurate to one step, and kept within the exact minimum and maximum. For a lone round trip of
// 1234 µs, step 123 gives 1230 µs, the clamp lifts it to the minimum, and the result is 1.234 ms.
double LinkCounters::round_trip_p95_ms() const {
  if (round_trips_ == 0) return 0.0;
  // Nearest rank: the smallest round trip with at least 95 % at or below it.
  const auto rank = static_cast<quint64>(std::ceil(0.95 * double(round_trips_)));
  // The map runs from the shortest step up. With 30 round trips the rank is ceil(28.5) = 29, so
  // the step at which the running count reaches 29 holds the answer.
  quint64 seen = 0;
  for (const auto& [step, n] : round_trip_steps_) {
    seen += n;
    // The step's lower end, within the round trips really seen.
    if (seen >= rank)
      return double(std::clamp(step * kStepUs, round_trip_min_us_, round_trip_max_us_)) / 1000.0;
  }
  return round_trip_max_ms();
}

std::vector<std::pair<QString, QString>> LinkCounters::lines() const {
  std::vector<std::pair<QString, QString>> out;
  auto count = [&out](const QString& name, quint64 n) {
    out.emplace_back(name, QString::number(n));
  };
  count(QStringLiteral("requests"), requests_);
  count(QStringLiteral("attempts"), attempts_);
  count(QStringLiteral("good_replies"), good_);
  count(QStringLiteral("time_outs"), time_outs_);
  // The same number comes again as refused_crc_error and is part of refused, so these lines must
  // not be added up.
  count(QStringLiteral("crc_errors"), crc_errors());
  count(QStringLiteral("refused"), refused_total());
  for (AttemptVerdict reason : refusal_reasons())
    count(QStringLiteral("refused_") + reason_key(reason), refused(reason));
  count(QStringLiteral("exceptions"), exceptions());
  // Codes come in ascending order, and the number of lines grows with the codes seen: readers
  // should go by name, not by position.
  for (const auto& [code, n] : exceptions_) count(QStringLiteral("exception_%1").arg(code), n);
  count(QStringLiteral("stopped"), stopped_);
  count(QStringLiteral("not_sent"), not_sent_);
  out.emplace_back(QStringLiteral("round_trip_min_ms"), ms_text(round_trip_min_ms()));
  out.emplace_back(QStringLiteral("round_trip_mean_ms"), ms_text(round_trip_mean_ms()));
  out.emplace_back(QStringLiteral("round_trip_p95_ms"), ms_text(round_trip_p95_ms()));
  out.emplace_back(QStringLiteral("round_trip_max_ms"), ms_text(round_trip_max_ms()));
  count(QStringLiteral("bytes_sent"), bytes_sent_);
  count(QStringLiteral("bytes_received"), bytes_received_);
  return out;
}

}  // namespace pq

// Counts of what went over the line, kept from the traffic events alone:
// requests, attempts, good replies, time-outs, refused replies by reason,
// exception replies by code, the round trip and the bytes each way. The
// traffic window shows them, pqlink --stats prints them.
#pragma once

#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "link/link_core.h"

namespace pq {

class LinkCounters {
 public:
  void add(const TrafficEvent& event);
  void reset() { *this = LinkCounters(); }

  quint64 requests() const { return requests_; }  // first attempts sent
  quint64 attempts() const { return attempts_; }  // every frame sent
  quint64 good_replies() const { return good_; }
  quint64 time_outs() const { return time_outs_; }
  // Attempts given up because the work was stopped, and frames the line did
  // not take (it went away): with the good, timed-out, refused and exception
  // replies they account for every attempt once.
  quint64 stopped() const { return stopped_; }
  quint64 not_sent() const { return not_sent_; }
  // good + time-outs + refused + exceptions + stopped + not sent.
  quint64 verdicts() const;
  quint64 crc_errors() const { return refused(AttemptVerdict::CrcError); }
  // Replies that came but were not the answer: CRC error, short reply,
  // parity error, wrong address, function, byte count or echo; on a Modbus
  // TCP line wrong transaction id, protocol id or length; and frames plainly
  // of the other framing.
  quint64 refused(AttemptVerdict reason) const;
  quint64 refused_total() const;
  quint64 exceptions() const;
  quint64 exceptions(int code) const;
  const std::map<int, quint64>& exceptions_by_code() const { return exceptions_; }
  quint64 bytes_sent() const { return bytes_sent_; }
  // Every byte that came in: replies, refused frames and stale bytes dropped.
  quint64 bytes_received() const { return bytes_received_; }

  // Round trip of every reply that came whole (good, refused or an
  // exception), in ms; 0 while there is none.
  quint64 round_trips() const { return round_trips_; }
  double round_trip_min_ms() const;
  double round_trip_mean_ms() const;
  double round_trip_p95_ms() const;  // to 0.01 ms
  double round_trip_max_ms() const;

  // Every counter as "name value", one per line, names stable for scripts:
  // requests, attempts, good_replies, time_outs, crc_errors, refused_<reason>
  // (each reason, also at 0), exceptions, exception_<code> (each code seen),
  // stopped, not_sent,
  // round_trip_{min,mean,p95,max}_ms, bytes_sent, bytes_received.
  std::vector<std::pair<QString, QString>> lines() const;

  // The refusal reasons counted, in the order lines() prints them, and the
  // name of each there ("wrong_address").
  static const std::vector<AttemptVerdict>& refusal_reasons();
  static QString reason_key(AttemptVerdict reason);

 private:
  quint64 requests_ = 0;
  quint64 attempts_ = 0;
  quint64 good_ = 0;
  quint64 time_outs_ = 0;
  quint64 stopped_ = 0;
  quint64 not_sent_ = 0;
  std::map<AttemptVerdict, quint64> refused_;
  std::map<int, quint64> exceptions_;
  quint64 bytes_sent_ = 0;
  quint64 bytes_received_ = 0;
  quint64 round_trips_ = 0;
  qint64 round_trip_min_us_ = 0;
  qint64 round_trip_max_us_ = 0;
  double round_trip_sum_us_ = 0;
  // Round trips by 10 µs step: exact enough for the 95th percentile, and
  // small, since the round trips of one line cluster.
  std::map<qint64, quint64> round_trip_steps_;
};

}  // namespace pq

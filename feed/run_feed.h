// A journal's polls pushed to a time-series database: each run's good polls
// as points of `pq`, its failed polls as points of `pq_gap`, in batches of
// thousands per POST, resumable exactly once.
//
// How far a run went to a target is the run's mark under the target's
// identity (journal marks): the time of the last poll the server took,
// written only after it answered 2xx. A push killed at any moment resends
// at most the batch in flight; the server keeps one point per series and
// timestamp, so a point sent again overwrites itself with the same values
// and nothing is counted twice; the mark never passes a poll not taken, so
// nothing is left out.
//
// Timestamps are the polls' milliseconds. Polls that share a millisecond
// (a simulator answers that fast; an instrument's reply takes tens of ms)
// would be one point: a batch holding such polls is sent in microseconds,
// the k-th poll of a millisecond k us after it. A batch never ends inside a
// millisecond, so a batch sent again gives every poll the same time.
//
// Runs on whatever thread calls it (pqlink's, pqdesk's feed thread), with a
// journal of its own: the link that appends polls never waits for it.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "feed/http_post.h"
#include "feed/line_protocol.h"
#include "feed/target.h"
#include "journal/journal.h"

namespace pq::feed {

struct FeedHooks {
  // A line of what happens (a server away, retries, a refusal); never a secret.
  std::function<void(const QString&)> say;
  // Waits `ms` (a retry's back-off, a follow's next look); false when the
  // feed is to stop.
  std::function<bool(qint64 ms)> wait;
  // Points (polls and gaps) of `run` the server has so far, of `total`.
  std::function<void(qint64 run, qint64 pushed, qint64 total)> progress;
};

enum class FeedEnd {
  CaughtUp,  // every poll there was is with the server
  Ended,     // the followed run ended and is all there
  Refused,   // the server said no (4xx) or its certificate did not hold
  Stopped,   // asked to stop
};

class RunFeed {
 public:
  // `tags`: tags of every point (station and --tag ones); a run adds its
  // instrument, address and line unless given here.
  RunFeed(journal::Journal& journal, Target target, Tags tags, FeedHooks hooks);

  // Loads the target's CA file; false with *why when it holds no certificate.
  bool ready(QString* why);

  // Pushes the polls of `run` after its mark.
  FeedEnd push_run(const journal::RunSummary& run);
  // Pushes `run` as it grows until it ended (looking every `interval_ms`).
  FeedEnd follow_run(qint64 run, qint64 interval_ms);
  // Pushes every run with polls; `follow`: and the runs to come, until stopped.
  FeedEnd push_all(bool follow, qint64 interval_ms);

  // The mark key of this feed's target.
  QString mark_key() const { return target_.identity(); }
  // Why the last push was refused.
  const QString& refusal() const { return refusal_; }
  // Points the server took in this feed's life.
  qint64 points_sent() const { return points_sent_; }

  int batch_points = 5000;
  bool use_gzip = true;
  qint64 backoff_first_ms = 1000;
  qint64 backoff_max_ms = 30000;

 private:
  // Posts `lines` until the server takes them (true) or it cannot be (false, *end).
  bool send(const QByteArray& lines, bool micro, FeedEnd* end);
  HttpHeaders headers() const;

  journal::Journal& journal_;
  Target target_;
  Tags tags_;
  FeedHooks hooks_;
  HttpPost http_;
  QString refusal_;
  qint64 points_sent_ = 0;
  bool mark_failing_told_ = false;
};

}  // namespace pq::feed

// pqdesk's feed: every run of the journal, the patrol under way as it grows,
// pushed on a thread of its own with a journal connection of its own, so the
// link thread that keeps the polls never waits for the network or for it.
// A server away or failing is tried again; a refusal waits a minute and
// tries again (the setting may have been fixed meanwhile).
#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "feed/line_protocol.h"
#include "feed/target.h"

namespace pq::feed {

struct FeedStatus {
  enum State { Starting, Sending, UpToDate, Failing } state = Starting;
  qint64 points = 0;        // sent since the feed started
  qint64 last_poll_ms = 0;  // time of the newest poll sent
  QString last_error;       // never a secret
};

class BackgroundFeed {
 public:
  // `changed` is called on the feed's thread whenever the status changes.
  BackgroundFeed(QString journal_path, Target target, Tags tags, std::function<void()> changed);
  ~BackgroundFeed();  // stops it: the batch in flight is given up (and sent again next time)
  BackgroundFeed(const BackgroundFeed&) = delete;
  BackgroundFeed& operator=(const BackgroundFeed&) = delete;

  FeedStatus status() const;

  // How often the journal is looked at for new polls.
  static constexpr qint64 kLookMs = 2000;
  static constexpr qint64 kAfterRefusalMs = 60000;

 private:
  void run();
  bool wait(qint64 ms);
  void update(const std::function<void(FeedStatus&)>& change);

  const QString journal_path_;
  const Target target_;
  const Tags tags_;
  const std::function<void()> changed_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  FeedStatus status_;
  std::thread thread_;
};

}  // namespace pq::feed

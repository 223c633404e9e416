/*
 * Keeps one thread pushing the journal's polls to the target and its progress readable from other
 * threads. Each round of run() opens the journal and lets a RunFeed work through hooks that report
 * into status_ and sleep in wait(). The mutex guards stop_ and status_, and every sleep ends early
 * once the destructor sets stop_.
 */
#include "feed/background_feed.h"

#include "feed/run_feed.h"
#include "journal/journal.h"

namespace pq::feed {

BackgroundFeed::BackgroundFeed(QString journal_path, Target target, Tags tags,
                               std::function<void()> changed)
    : journal_path_(std::move(journal_path)),
      target_(std::move(target)),
      tags_(std::move(tags)),
      changed_(std::move(changed)) {
  // Started last, when every member run() uses is ready.
  thread_ = std::thread([this] { run(); });
}

BackgroundFeed::~BackgroundFeed() {
  {
    std::lock_guard guard(mutex_);
    // Set under the mutex so that wait() cannot miss it between its check and its sleep. The join
    // below then blocks until run() returns, so `changed` must not wait for the destroying thread.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

FeedStatus BackgroundFeed::status() const {
  std::lock_guard guard(mutex_);
  return status_;
}

// Returns false once the feed is to stop; wait(0) just asks, without sleeping.
bool BackgroundFeed::wait(qint64 ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
  return !stop_;
}

void BackgroundFeed::update(const std::function<void(FeedStatus&)>& change) {
  {
    std::lock_guard guard(mutex_);
    change(status_);
  }
  // Called with the mutex released, because the callback may well call status(), which locks it
  // again.
  if (changed_) changed_();
}

void BackgroundFeed::run() {
  while (wait(0)) {
    QString error;
    auto journal = journal::Journal::open(journal_path_, nullptr, &error);
    FeedHooks hooks;
    hooks.say = [&](const QString& text) {
      update([&](FeedStatus& s) {
        s.state = FeedStatus::Failing;
        s.last_error = text;
      });
    };
    hooks.wait = [&](qint64 ms) {
      // A look for new polls after a round that went through: up to date.
      if (ms == kLookMs)
        update([](FeedStatus& s) {
          if (s.state != FeedStatus::Failing) s.state = FeedStatus::UpToDate;
        });
      return wait(ms);
    };
    // A run's progress counts from 0: what it adds since its last report.
    qint64 run_seen = 0, before = 0;
    hooks.progress = [&](qint64 run, qint64 pushed, qint64 last_ms) {
      // Adds only the difference: reports of 100 and then 250 for one run add 100 and 150, and a
      // following run's 40 adds 40.
      if (run != run_seen) {
        run_seen = run;
        before = 0;
      }
      update([&](FeedStatus& s) {
        s.state = FeedStatus::Sending;
        s.points += pushed - before;
        s.last_poll_ms = last_ms;
        s.last_error.clear();
      });
      before = pushed;
    };
    if (!journal) {
      hooks.say(error);
    } else {
      RunFeed feed(*journal, target_, tags_, hooks);
      if (!feed.ready(&error))
        hooks.say(error);
      else if (feed.push_all(true, kLookMs) == FeedEnd::Stopped)
        return;
    }
    // Reached when the journal did not open, the feed was not ready or push_all() ended without
    // being stopped; the next round opens everything anew.
    if (!wait(kAfterRefusalMs)) return;
  }
}

}  // namespace pq::feed

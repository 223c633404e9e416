// pqdesk's feed of the plant's database ("上传到数据库"): its setting, kept in
// the settings file (feed/feed_settings.h), and the background feed it runs
// (feed/background_feed.h), one per session. The journal window shows its
// status and changes its setting; pqdesk starts it with the session.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "feed/background_feed.h"
#include "feed/feed_settings.h"

namespace pq::app {
class Session;
}

namespace pq::journal_window {

class FeedController : public QObject {
  Q_OBJECT

 public:
  // The session's feed, made (and started when its setting is on) at the first call.
  static FeedController& of(app::Session& session);
  ~FeedController() override;

  const feed::FeedSettings& settings() const { return settings_; }
  // Keeps the setting (written with the settings file) and starts, restarts
  // or stops the feed. False with *why when it is on and cannot be used; it
  // is kept all the same, and the feed stays off.
  bool apply(const feed::FeedSettings& settings, QString* why);

  // One line for the journal window: off, sending, up to date, the last error.
  QString status_text() const;

 signals:
  void status_changed();

 private:
  explicit FeedController(app::Session& session);
  void start();

  app::Session& session_;
  feed::FeedSettings settings_;
  QString setting_error_;
  std::unique_ptr<feed::BackgroundFeed> feed_;
};

// Starts the session's feed when its setting is on (pqdesk at start).
void start_database_feed(app::Session& session);

}  // namespace pq::journal_window

/*
 * Holds the upload setting of a session and the background feed that follows from it. The
 * constructor and apply both go through start, which drops the old feed and makes a new one if the
 * setting allows. After start there is either a feed, an error text or a setting that is off, and
 * status_text reads these in turn. Each change is signalled by status_changed.
 */
#include "journal_window/feed_controller.h"

#include <QDateTime>

#include "session/session.h"

namespace pq::journal_window {

FeedController& FeedController::of(app::Session& session) {
  // Any name matches, as the type alone identifies it; one per session holds because this is the
  // only place that makes one.
  if (auto* found = session.findChild<FeedController*>(QString(), Qt::FindDirectChildrenOnly))
    return *found;
  // Not leaked: the constructor makes the session its parent, which deletes it.
  return *new FeedController(session);
}

FeedController::FeedController(app::Session& session)
    : QObject(&session),
      session_(session),
      settings_(feed::read_feed_settings(session.settings_book())) {
  start();
}

FeedController::~FeedController() = default;

void FeedController::start() {
  // The old feed is destroyed before a new one is made, so this controller never owns two at once.
  feed_.reset();
  setting_error_.clear();
  if (settings_.on) {
    feed::Target target;
    QString station;
    journal::Journal* journal = session_.journal().journal();
    if (!journal)
      setting_error_ = tr("没有测量日志");
    else if (feed::feed_target(settings_, &target, &station, &setting_error_))
      // Told on the feed's thread, shown on this one.
      feed_ = std::make_unique<feed::BackgroundFeed>(
          journal->path(), target, feed::Tags{{QStringLiteral("station"), station}}, [this] {
            // Queued, so that the signal is emitted on the controller's thread and its listeners
            // may touch widgets.
            QMetaObject::invokeMethod(this, &FeedController::status_changed, Qt::QueuedConnection);
          });
  }
  emit status_changed();
}

bool FeedController::apply(const feed::FeedSettings& settings, QString* why) {
  settings_ = settings;
  // Written before start tries the setting, so one that proves unusable is still there to be
  // corrected.
  feed::write_feed_settings(session_.settings_book(), settings_);
  start();
  if (why) *why = setting_error_;
  // Turning the feed off always succeeds: start clears the error and sets none when the setting is
  // off.
  return setting_error_.isEmpty();
}

QString FeedController::status_text() const {
  if (!settings_.on) return tr("上传到数据库：未开启");
  if (!setting_error_.isEmpty()) return tr("上传到数据库：设置有误（%1）").arg(setting_error_);
  if (!feed_) return tr("上传到数据库：未开启");
  const feed::FeedStatus s = feed_->status();
  // A time of 0 means no poll yet and shows as "-"; others are in this computer's local time.
  const QString newest = s.last_poll_ms ? QDateTime::fromMSecsSinceEpoch(s.last_poll_ms)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QStringLiteral("-");
  switch (s.state) {
    case feed::FeedStatus::Starting:
      return tr("上传到数据库：正在连接 %1").arg(settings_.url);
    case feed::FeedStatus::Sending:
      return tr("上传到数据库：正在上传，已上传 %1 点，最新 %2").arg(s.points).arg(newest);
    case feed::FeedStatus::UpToDate:
      return tr("上传到数据库：已同步，等待新数据（已上传 %1 点，最新 %2）")
          .arg(s.points)
          .arg(newest);
    case feed::FeedStatus::Failing:
      return tr("上传到数据库：出错，将重试（%1）").arg(s.last_error);
  }
  return {};
}

// Called for its effect: the first call makes the controller, which starts the feed; later calls
// find it and change nothing.
void start_database_feed(app::Session& session) { FeedController::of(session); }

}  // namespace pq::journal_window

/*
 * Attaches a line supervisor to a link for the lifetime of one object, and words line events for
 * the terminal and the window.
 */
#include "live/patrol_supervision.h"

#include <QCoreApplication>

#include "link/link_core.h"

namespace pq::live {

PatrolSupervision::PatrolSupervision(LinkCore& link, LineSupervisor::Clock clock,
                                     std::function<void(const LineEvent&)> told)
    : link_(link), supervisor_(std::move(clock)) {
  // Set before the link gets the supervisor, so no event can come up without its listener.
  supervisor_.on_event = std::move(told);
  link_.set_supervisor(&supervisor_);
}

// Detaches first: the supervisor member is destroyed right after this body, and the link would
// keep a dangling pointer.
PatrolSupervision::~PatrolSupervision() { link_.set_supervisor(nullptr); }

QString line_event_text(const LineEvent& event) {
  const QString time = QStringLiteral("HH:mm:ss");
  if (event.kind == LineEvent::Kind::Lost)
    return QStringLiteral("line lost at %1, trying again").arg(event.lost_at.toString(time));
  if (event.kind == LineEvent::Kind::Released)
    return QStringLiteral("line let go at %1").arg(event.at.toString(time));
  // Whole seconds of outage: lost at 12:00:03 and back at 12:00:07 gives 4.
  return QStringLiteral("line back at %1, lost at %2 (%3 s)")
      .arg(event.at.toString(time), event.lost_at.toString(time))
      .arg(event.lost_at.secsTo(event.at));
}

QString line_status_text(const QDateTime& lost_at) {
  return QCoreApplication::translate("pq::live", "正在重新建立连接…\n断开于 %1")
      .arg(lost_at.toString(QStringLiteral("MM-dd HH:mm:ss")));
}

}  // namespace pq::live

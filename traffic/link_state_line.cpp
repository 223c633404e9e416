/*
 * Keeps a one-line summary of the link's counters up to date. Each traffic event goes into the
 * label's own LinkCounters at once, while the text is rebuilt later by a timer. These counters are
 * separate from those in TrafficLog, so a reset there does not change this line.
 */
#include "traffic/link_state_line.h"

#include <QCoreApplication>

#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::traffic {

QString link_state_text(const LinkCounters& c) {
  if (c.attempts() == 0) return QCoreApplication::translate("pq::traffic", "通讯 无");
  QString text = QCoreApplication::translate("pq::traffic", "通讯 %1/%2 正常")
                     .arg(c.good_replies())
                     .arg(c.attempts());
  if (c.time_outs() > 0)
    text += QCoreApplication::translate("pq::traffic", "，超时 %1").arg(c.time_outs());
  if (c.refused_total() > 0)
    text += QCoreApplication::translate("pq::traffic", "，拒收 %1").arg(c.refused_total());
  if (c.exceptions() > 0)
    text += QCoreApplication::translate("pq::traffic", "，异常 %1").arg(c.exceptions());
  return text;
}

LinkStateLine::LinkStateLine(app::Session& session, QWidget* parent) : QLabel(parent) {
  name_control(this, QStringLiteral("lblLinkState"));
  setWordWrap(true);
  update_.setSingleShot(true);
  update_.setInterval(250);
  connect(&update_, &QTimer::timeout, this, &LinkStateLine::show_counts);
  connect(&session, &app::Session::traffic, this, [this](const TrafficEvent& event) {
    counters_.add(event);
    // Only an idle timer is started: restarting it on each frame would put off the update for as
    // long as frames kept coming less than 250 ms apart.
    if (!update_.isActive()) update_.start();
  });
  show_counts();
}

void LinkStateLine::show_counts() {
  const QString text = link_state_text(counters_);
  setText(text);
  setAccessibleName(text);
}

}  // namespace pq::traffic

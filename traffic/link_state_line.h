// The link's state in one line of the main window's control column: replies
// good of the attempts made, and the time-outs, refused and exception replies
// when there were any. Counted from the session's traffic since the start,
// shown at most four times a second.
#pragma once

#include <QLabel>
#include <QTimer>

#include "link/link_counters.h"

namespace pq::app {
class Session;
}

namespace pq::traffic {

class LinkStateLine : public QLabel {
  Q_OBJECT
 public:
  LinkStateLine(app::Session& session, QWidget* parent = nullptr);
  const LinkCounters& counters() const { return counters_; }

 private:
  void show_counts();
  LinkCounters counters_;
  QTimer update_;
};

// "通讯 120/123 正常，超时 2，拒收 1".
QString link_state_text(const LinkCounters& counters);

}  // namespace pq::traffic

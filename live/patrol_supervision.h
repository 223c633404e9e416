// A patrol looks after its line: while it runs, a lost line is tried again
// with back-off (link/line_supervisor.h), and what happened to the line is
// told in words. pqlink's patrol holds one of these for its run; the main
// window's patrol has the link thread do the same (LinkService::supervise_line).
#pragma once

#include <QString>
#include <functional>

#include "link/line_supervisor.h"

namespace pq {
class LinkCore;
}

namespace pq::live {

class PatrolSupervision {
 public:
  // Supervises the line of `link` until destroyed; `told` hears each event.
  PatrolSupervision(LinkCore& link, LineSupervisor::Clock clock,
                    std::function<void(const LineEvent&)> told);
  ~PatrolSupervision();
  PatrolSupervision(const PatrolSupervision&) = delete;
  PatrolSupervision& operator=(const PatrolSupervision&) = delete;

  const LineSupervisor& supervisor() const { return supervisor_; }

 private:
  LinkCore& link_;
  LineSupervisor supervisor_;
};

// pqlink's line on stderr: "line lost at 12:00:03, trying again" or
// "line back at 12:00:07, lost at 12:00:03 (4 s)".
QString line_event_text(const LineEvent& event);

// The main window's status text while the line is being re-established,
// naming when it was lost.
QString line_status_text(const QDateTime& lost_at);

}  // namespace pq::live
